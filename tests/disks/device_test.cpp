// SPDX-License-Identifier: MIT
// The device under a volume: blocks and sectors in either order land
// where the published interleave puts them, writes stay out of the file
// until store (which then changes those bytes and no others), a device
// not opened for writing takes none, and a 13-sector disk's sectors are
// found by its own track length.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "disks/device.h"
#include "support/platform_fixture.h"
#include "support/test_files.h"

namespace {

using bytes = std::vector<unsigned char>;
using testing_support::file_bytes;

constexpr long long Floppy = 35LL * 16 * 256;

// Each 256-byte piece of a 140K disk filled with its own number.
bytes numbered(long long size) {
    bytes b(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(i / 256 * 7 + 1);
    return b;
}

// Where a block's two halves lie in a disk kept in DOS 3.3 order: block
// b of a track is sectors (0,14), (13,12), (11,10), ... (1,15) of it.
long long dos_half(unsigned block, int half) {
    static const unsigned sectors[8][2] = {{0, 14}, {13, 12}, {11, 10}, {9, 8},
                                           {7, 6},  {5, 4},   {3, 2},   {1, 15}};
    return ((block / 8) * 16LL + sectors[block % 8][half]) * 256;
}

// Where sector `sector` of track `track` lies in a disk kept in ProDOS
// order: the half of the block that holds it.
long long block_order_at(unsigned track, unsigned sector) {
    for (unsigned k = 0; k < 8; ++k)
        for (int h = 0; h < 2; ++h)
            if (dos_half(track * 8 + k, h) == (track * 16LL + sector) * 256)
                return (track * 8LL + k) * 512 + h * 256;
    return -1;
}

TEST(Device, BlocksAndSectorsInEitherOrder) {
    const bytes disk = numbered(Floppy);
    for (const bool dos_order : {false, true}) {
        SCOPED_TRACE(dos_order ? "DOS 3.3 order" : "ProDOS order");
        auto d = disk::memory_device(disk);
        d->length = Floppy;
        d->dos_order = dos_order;
        unsigned char b[512], s[256];
        for (unsigned block : {0u, 1u, 7u, 8u, 139u, 279u}) {
            ASSERT_TRUE(d->read_block(block, b)) << block;
            for (int h = 0; h < 2; ++h) {
                const long long at = dos_order ? dos_half(block, h) : block * 512LL + h * 256;
                EXPECT_EQ(std::memcmp(b + h * 256, disk.data() + at, 256), 0) << block;
            }
        }
        // A sector is where its own order keeps it, and the same sector
        // is found through the other order's numbering.
        for (unsigned track : {0u, 17u, 34u})
            for (unsigned sector = 0; sector < 16; ++sector) {
                ASSERT_TRUE(d->read_sector(track, sector, s));
                const long long at =
                    dos_order ? (track * 16LL + sector) * 256 : block_order_at(track, sector);
                EXPECT_EQ(std::memcmp(s, disk.data() + at, 256), 0) << track << "," << sector;
            }
        EXPECT_FALSE(d->read_block(280, b));
        EXPECT_FALSE(d->read_sector(35, 0, s));
        EXPECT_FALSE(d->read_sector(0, 16, s));
        EXPECT_FALSE(d->write_block(0, b)) << "bytes in memory alone take no writes";
    }
}

TEST(Device, WritesReachTheFileAtStoreAndOnlyTheirs) {
    testing_support::temp_tree tree;
    const std::string path = tree.path("disk.do");
    const bytes disk = numbered(Floppy + 64); // a header's worth before the disk
    testing_support::write_file(path, disk);
    for (const bool dos_order : {false, true}) {
        SCOPED_TRACE(dos_order ? "DOS 3.3 order" : "ProDOS order");
        testing_support::write_file(path, disk);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        auto d = disk::file_device(fd, static_cast<long long>(disk.size()), true);
        d->offset = 64;
        d->length = Floppy;
        d->dos_order = dos_order;
        unsigned char b[512], back[512];
        std::memset(b, 0xA5, sizeof b);
        b[0] = 0x11;
        ASSERT_TRUE(d->write_block(9, b));
        const unsigned char s[256] = {0x22};
        ASSERT_TRUE(d->write_sector(17, 3, s));
        const unsigned char partial[3] = {1, 2, 3};
        ASSERT_TRUE(d->write(1000, sizeof partial, partial)); // inside a piece
        // Read back at once, from what is held...
        ASSERT_TRUE(d->read_block(9, back));
        EXPECT_EQ(std::memcmp(back, b, 512), 0);
        EXPECT_TRUE(file_bytes(path) == disk) << "nothing written before store";
        // ...and in the file after store, every other byte as it was.
        ASSERT_TRUE(d->store());
        bytes want = disk;
        for (int h = 0; h < 2; ++h) {
            const long long at = 64 + (dos_order ? dos_half(9, h) : 9 * 512LL + h * 256);
            std::memcpy(want.data() + at, b + h * 256, 256);
        }
        const long long sector_at = dos_order ? (17 * 16LL + 3) * 256 : block_order_at(17, 3);
        std::memcpy(want.data() + 64 + sector_at, s, 256);
        std::memcpy(want.data() + 64 + 1000, partial, sizeof partial);
        EXPECT_TRUE(file_bytes(path) == want);
    }
}

TEST(Device, AThirteenSectorDiskKeepsItsTracksShort) {
    const long long size = 35LL * 13 * 256;
    const bytes disk = numbered(size);
    auto d = disk::memory_device(disk);
    d->length = size;
    d->dos_order = true;
    d->track_sectors = 13;
    unsigned char s[256];
    ASSERT_TRUE(d->read_sector(34, 12, s));
    EXPECT_EQ(std::memcmp(s, disk.data() + (34 * 13 + 12) * 256, 256), 0);
    EXPECT_FALSE(d->read_sector(0, 13, s));
    d->dos_order = false; // no block order for such a disk
    EXPECT_FALSE(d->read_sector(0, 0, s));
}

} // namespace
