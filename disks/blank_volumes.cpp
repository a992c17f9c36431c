// SPDX-License-Identifier: MIT
#include "disks/blank_volumes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "disks/archives/nufx_records.h"
#include "disks/codecs/unpack.h"
#include "disks/image.h"

namespace disk {

namespace {

// Builds fresh disk and archive images in memory, each as a byte vector that starts zeroed, so
// only nonzero or notable header fields are written. The DOS 3.3 and ShrinkIt builders make their
// whole content, while the two wrappers put a header in front of a copy of the caller's volume.
// The little-endian writers serve the DOS, ShrinkIt and 2IMG headers; the big-endian one serves
// DiskCopy. No state is shared between calls.
constexpr unsigned Catalog_track = 17;

void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void put32_be(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

} // namespace

std::vector<unsigned char> blank_dos33(unsigned char volume) {
    std::vector<unsigned char> d(static_cast<std::size_t>(Dos_tracks) * Dos_sectors * Sector_size);
    auto sector = [&](unsigned track, unsigned s) {
        return d.data() + (static_cast<std::size_t>(track) * Dos_sectors + s) * Sector_size;
    };
    unsigned char* vtoc = sector(Catalog_track, 0);
    // Track and sector of the first catalog sector: 17, 15, where the chain built below begins.
    vtoc[0x01] = Catalog_track;
    vtoc[0x02] = Dos_sectors - 1;
    vtoc[0x03] = 3; // DOS 3.3
    vtoc[0x06] = volume;
    vtoc[0x27] = 122; // track/sector pairs in a list sector
    vtoc[0x30] = Catalog_track;
    vtoc[0x31] = 1; // allocation goes outward
    vtoc[0x34] = Dos_tracks;
    vtoc[0x35] = Dos_sectors;
    put16(vtoc + 0x36, Sector_size);
    for (unsigned t = 0; t < static_cast<unsigned>(Dos_tracks); ++t) {
        // Skipped tracks keep zero bits, which DOS reads as in use, so files can't overwrite the
        // boot tracks' first track or the catalog.
        if (t == 0 || t == Catalog_track) continue;
        // Each track has four bitmap bytes, a set bit meaning free: track 1 uses 0x3C and 0x3D,
        // and its last two bytes stay zero because 16 sectors fill only two.
        vtoc[0x38 + 4 * t] = 0xFF; // sectors 15..8 free
        vtoc[0x39 + 4 * t] = 0xFF; // sectors 7..0 free
    }
    // The catalog: sectors 15 down to 1, each pointing at the next.
    for (unsigned s = Dos_sectors - 1; s >= 1; --s) {
        unsigned char* c = sector(Catalog_track, s);
        // Sector 1 keeps a zero link, which ends the catalog chain.
        if (s > 1) {
            c[0x01] = Catalog_track;
            c[0x02] = static_cast<unsigned char>(s - 1);
        }
    }
    return d;
}

std::vector<unsigned char> blank_nufx() {
    using namespace detail::nufx;
    std::vector<unsigned char> m(Master_size);
    std::copy(std::begin(Master_id), std::end(Master_id), m.begin());
    put32(m.data() + 8, 0); // records
    // A zero year makes put_date store the current time.
    put_date(m.data() + 12, date_time{});
    put_date(m.data() + 20, date_time{});
    put16(m.data() + 28, 2);           // master version
    put32(m.data() + 38, Master_size); // the archive's length
    // Comes last because the CRC covers bytes 8 to 47; a field changed after this would leave it
    // stale.
    put16(m.data() + 6, unpack::crc16(0, m.data() + 8, m.size() - 8));
    return m;
}

std::vector<unsigned char> wrap_2img(const std::vector<unsigned char>& volume) {
    std::vector<unsigned char> f(64);
    const char* magic = "2IMGBVDK";
    for (int i = 0; i < 8; ++i)
        f[static_cast<std::size_t>(i)] = static_cast<unsigned char>(magic[i]);
    put16(f.data() + 8, 64); // header size
    put16(f.data() + 10, 1); // version
    put32(f.data() + 12, 1); // ProDOS order
    // Length in blocks, so an 800K volume gives 1600; the byte length follows at offset 28.
    put32(f.data() + 20, static_cast<std::uint32_t>(volume.size() / Block_size));
    // Offset of the volume's data, which must equal the header's size above.
    put32(f.data() + 24, 64);
    put32(f.data() + 28, static_cast<std::uint32_t>(volume.size()));
    f.insert(f.end(), volume.begin(), volume.end());
    return f;
}

std::vector<unsigned char> wrap_diskcopy(const std::vector<unsigned char>& volume) {
    unsigned char format = 0;
    switch (volume.size()) {
    case 400 * 1024:
        format = 0;
        break;
    case 800 * 1024:
        format = 1;
        break;
    case 720 * 1024:
        format = 2;
        break;
    case 1440 * 1024:
        format = 3;
        break;
    default:
        return {};
    }
    std::vector<unsigned char> f(84);
    const char name[] = "-not a Macintosh disk-";
    // A Pascal string: the length byte, 22, leaves out the terminating NUL, as does the loop.
    f[0] = sizeof name - 1;
    for (std::size_t i = 0; i + 1 < sizeof name; ++i)
        f[1 + i] = static_cast<unsigned char>(name[i]);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < volume.size(); i += 2) {
        sum += static_cast<std::uint32_t>(volume[i] << 8 | volume[i + 1]);
        // Rotates right by one after each big-endian word is added: from 0, the word 0x0001 gives
        // 0x80000000, then 0x0002 gives 0x40000001. Word order therefore matters, and only the
        // volume's bytes are summed, not the header's.
        sum = sum >> 1 | sum << 31;
    }
    put32_be(f.data() + 64, static_cast<std::uint32_t>(volume.size()));
    put32_be(f.data() + 68, 0); // no tags
    put32_be(f.data() + 72, sum);
    put32_be(f.data() + 76, 0);
    f[80] = format;
    f[81] = format == 0 ? 0x12 : 0x24; // Apple II ProDOS formats
    f[82] = 0x01;
    // With the next byte, the big-endian word 0x0100 that marks a DiskCopy 4.2 header.
    f[83] = 0x00;
    f.insert(f.end(), volume.begin(), volume.end());
    return f;
}

} // namespace disk
