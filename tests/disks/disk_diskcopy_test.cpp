// SPDX-License-Identifier: MIT
// DiskCopy 4.2 images, made here from the real 800K volume: read block for
// block (gzip'd too), a wrong checksum read all the same and flagged,
// headers that lie taken for no DiskCopy header, and a change written
// through the drive keeps the tags and stores the new data checksum,
// checked by a reader we did not write (a few lines of Python).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "disks/image.h"
#include "platform/dos/dos_test_util.h"
#include "support/prodos_check.h"
#include "support/test_files.h"

namespace {

using testing_support::file_bytes;

using bytes = std::vector<unsigned char>;

std::string image_data(const std::string& name) {
    return std::string(BIVERT_SOURCE_DIR) + "/tests/data/images/" + name;
}

void put_be32(bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Sum of the big-endian words, rotated right one bit after each addition.
std::uint32_t checksum(const unsigned char* p, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        sum += static_cast<std::uint32_t>(p[i]) << 8 | p[i + 1];
        sum = (sum & 1) << 31 | sum >> 1;
    }
    return sum;
}

// A DiskCopy 4.2 image of an 800K Apple II disk holding `data` and `tags`.
bytes diskcopy(const bytes& data, const bytes& tags, const std::string& name = "Samples") {
    bytes out(84, 0);
    out[0] = static_cast<unsigned char>(name.size());
    std::memcpy(out.data() + 1, name.data(), name.size());
    put_be32(out, 0x40, static_cast<std::uint32_t>(data.size()));
    put_be32(out, 0x44, static_cast<std::uint32_t>(tags.size()));
    put_be32(out, 0x48, checksum(data.data(), data.size()));
    if (tags.size() > 12) put_be32(out, 0x4C, checksum(tags.data() + 12, tags.size() - 12));
    out[0x50] = 1;    // 800K
    out[0x51] = 0x24; // an Apple II disk
    out[0x52] = 1;
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), tags.begin(), tags.end());
    return out;
}

bytes samples_volume() {
    disk::open_result r;
    auto im = disk::open(image_data("samples-800k.po.gz"), r);
    EXPECT_TRUE(im);
    return im && im->dev->held() ? *im->dev->held() : bytes{};
}

bytes some_tags(std::size_t blocks) {
    bytes tags(blocks * 12);
    for (std::size_t i = 0; i < tags.size(); ++i)
        tags[i] = static_cast<unsigned char>(i * 7 + 1);
    return tags;
}

TEST(DiskCopy, ReadBlockForBlockWithOrWithoutTags) {
    const bytes volume = samples_volume();
    ASSERT_EQ(volume.size(), 1600u * 512);
    testing_support::temp_tree tree;
    for (const bytes& tags : {bytes{}, some_tags(1600)}) {
        testing_support::write_file(tree.path("disk.image"), diskcopy(volume, tags));
        disk::open_result r;
        auto im = disk::open(tree.path("disk.image"), r);
        ASSERT_TRUE(im) << static_cast<int>(r);
        EXPECT_TRUE(im->diskcopy());
        EXPECT_FALSE(im->checksum_mismatch);
        EXPECT_EQ(im->volume, "SAMPLES");
        ASSERT_EQ(im->total_blocks, 1600u);
        unsigned char b[512];
        for (unsigned k = 0; k < 1600; ++k) {
            ASSERT_TRUE(disk::read_block(*im, k, b)) << k;
            ASSERT_EQ(std::memcmp(b, volume.data() + k * 512, 512), 0) << k;
        }
    }
}

// Gzip'd, as such images often travel: read in memory like any gzip'd
// image, the checksum still checked, and not opened for writing.
TEST(DiskCopy, AGzippedImageReads) {
    const bytes volume = samples_volume();
    testing_support::temp_tree tree;
    for (const bool spoilt : {false, true}) {
        bytes image = diskcopy(volume, some_tags(1600));
        if (spoilt) image[0x4B] ^= 0x10;
        const std::string path = tree.path("disk.image.gz");
        gzFile gz = gzopen(path.c_str(), "wb");
        ASSERT_NE(gz, nullptr);
        ASSERT_EQ(gzwrite(gz, image.data(), static_cast<unsigned>(image.size())),
                  static_cast<int>(image.size()));
        ASSERT_EQ(gzclose(gz), Z_OK);
        disk::open_result r;
        auto im = disk::open(path, r);
        ASSERT_TRUE(im) << static_cast<int>(r);
        EXPECT_TRUE(im->gzipped && im->diskcopy());
        EXPECT_EQ(im->checksum_mismatch, spoilt);
        EXPECT_EQ(im->volume, "SAMPLES");
        ASSERT_EQ(im->total_blocks, 1600u);
        unsigned char b[512];
        for (unsigned k = 0; k < 1600; ++k) {
            ASSERT_TRUE(disk::read_block(*im, k, b)) << k;
            ASSERT_EQ(std::memcmp(b, volume.data() + k * 512, 512), 0) << k;
        }
        // Written as any other gzip image: in memory, compressed at the end.
        auto rw = disk::open(path, r, true);
        EXPECT_TRUE(rw && rw->dev->writable() && rw->diskcopy());
    }
}

TEST(DiskCopy, AWrongChecksumIsReadAndFlagged) {
    const bytes volume = samples_volume();
    bytes image = diskcopy(volume, {});
    image[0x4B] ^= 0x10;
    disk::open_result r;
    auto im = disk::open_memory(image, r);
    ASSERT_TRUE(im);
    EXPECT_TRUE(im->diskcopy() && im->checksum_mismatch);
    std::vector<disk::entry> es;
    bool damaged = true;
    EXPECT_TRUE(disk::list(*im, disk::root_key(*im), es, damaged));
    EXPECT_FALSE(damaged);
    EXPECT_FALSE(es.empty());
}

TEST(DiskCopy, HeadersThatLieAreNoDiskCopyHeader) {
    const bytes image = diskcopy(samples_volume(), {});
    auto with = [&](std::size_t at, unsigned char v) {
        bytes b = image;
        b[at] = v;
        return b;
    };
    const std::pair<const char*, bytes> rows[] = {
        {"a data size past the file", with(0x41, 0x0D)},
        {"a data size of no whole blocks", with(0x43, 0x01)},
        {"tags past the file", with(0x47, 0x0C)},
        {"no mark", with(0x52, 0x00)},
        {"a name longer than its field", with(0x00, 64)},
        {"cut short", bytes(image.begin(), image.end() - 512)},
    };
    for (const auto& [what, b] : rows) {
        disk::open_result r;
        EXPECT_FALSE(disk::open_memory(b, r)) << what;
        EXPECT_EQ(r, disk::open_result::not_image) << what;
    }
}

// The drive writes as into a ProDOS image: each change a new file renamed
// over the old, its header and tags kept and its checksum made anew.
TEST(DiskCopy, ChangesKeepTheTagsAndStoreTheChecksum) {
    testing_support::fresh_platform();
    testing_support::temp_tree tree;
    const bytes volume = samples_volume();
    const bytes tags = some_tags(1600);
    const std::string path = tree.path("samples.dsk");
    testing_support::write_file(path, diskcopy(volume, tags));
    ::chmod(path.c_str(), 0644);
    tree.mkdir("c");
    dos::init(("A=" + path + ";C=" + tree.path("c")).c_str(), tree.path("c").c_str());
    ASSERT_EQ(dos::mkdir("A:\\LETTERS"), 0);
    ASSERT_EQ(dos::rename("A:\\DOCS", "A:\\PAPERS"), 0);

    const bytes after = file_bytes(path);
    ASSERT_EQ(after.size(), 84 + volume.size() + tags.size());
    EXPECT_EQ(std::memcmp(after.data(), diskcopy(volume, tags).data(), 0x48), 0) << "header";
    EXPECT_TRUE(bytes(after.end() - static_cast<long>(tags.size()), after.end()) == tags);
    disk::open_result r;
    auto im = disk::open(path, r);
    ASSERT_TRUE(im);
    EXPECT_TRUE(im->diskcopy());
    EXPECT_FALSE(im->checksum_mismatch);
    const auto problems = prodos_check::check(*im);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(dos_test::names("A:\\*.*", dos::FA_DIREC),
              (std::vector<std::string>{"CODE", "GRAPHICS", "LETTERS", "PAPERS"}));

    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is missing: the checksum is not read by a second reader";
    const std::string script = "import struct,sys\n"
                               "d=open(sys.argv[1],'rb').read()\n"
                               "n,t,want=struct.unpack('>III',d[64:76])\n"
                               "s=0\n"
                               "for (w,) in struct.iter_unpack('>H',d[84:84+n]):\n"
                               "    s=(s+w)&0xffffffff\n"
                               "    s=((s>>1)|(s<<31))&0xffffffff\n"
                               "sys.exit(0 if s==want and len(d)==84+n+t else 1)\n";
    tree.write("check.py", script);
    EXPECT_EQ(std::system(("python3 " + tree.path("check.py") + " " + path).c_str()), 0);
}

} // namespace
