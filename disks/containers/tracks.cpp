// SPDX-License-Identifier: MIT
// Track images: nibble images (.nib: 6,656 nibbles a track, .nb2: 6,384)
// of 35-track 5.25" disks, and WOZ 1 and 2 images (chunks INFO, TMAP,
// TRKS; bit streams of each track) of 5.25" and, in WOZ 2, 3.5" disks.
// Each is decoded whole into the volume its sectors make: a 5.25" disk in
// DOS sector order (16 sectors a track, or 13 on a DOS 3.2 disk), a 3.5"
// disk in block order. Sectors that do not
// decode (copy protection, damage, a track not imaged) are marked, and a
// read of them fails as a bad block does.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "disks/containers/containers.h"
#include "disks/containers/gcr.h"

namespace disk::detail {

namespace {

constexpr std::size_t Nib_track = 6656, Nb2_track = 6384;
constexpr std::size_t Woz_header = 12;
constexpr std::size_t Map_entries = 160;
constexpr std::size_t Woz1_track = 6656, Woz1_bits = 6646;
constexpr std::size_t Woz2_entry = 8;
constexpr unsigned char No_track = 0xFF;
// A real track holds at most some 80,000 bits (a 3.5" outer track); one
// much longer is refused, so that a map pointing every track at one huge
// stream costs no more than a few disks' worth of decoding.
constexpr std::uint32_t Max_track_bits = 1u << 19;

// The DOS 3.3 sector each physical sector of a track is.
constexpr std::array<unsigned char, 16> Dos_sector_of = {0,  7, 14, 6, 13, 5, 12, 4,
                                                         11, 3, 10, 2, 9,  1, 8,  15};

using nibbles_fn = std::function<std::vector<unsigned char>(unsigned track, unsigned side)>;

unsigned word_le(const unsigned char* p) {
    return p[0] | p[1] << 8;
}

std::uint32_t long_le(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

bool woz_magic(const unsigned char* p, std::size_t n) {
    return n >= 8 && (std::memcmp(p, "WOZ1", 4) == 0 || std::memcmp(p, "WOZ2", 4) == 0) &&
           p[4] == 0xFF && p[5] == 0x0A && p[6] == 0x0D && p[7] == 0x0A;
}

std::size_t nibble_track_size(long long size) {
    if (size == 1LL * gcr::Tracks_525 * Nib_track) return Nib_track;
    if (size == 1LL * gcr::Tracks_525 * Nb2_track) return Nb2_track;
    return 0;
}

// The volume of a 5.25" disk, its sectors in DOS order: 16 a track, or
// 13 when no track holds a 16-sector field (a DOS 3.2 disk). `per_track`
// says which.
void decode_525_disk(const nibbles_fn& nibbles, std::vector<unsigned char>& out,
                     std::vector<bool>& unreadable, unsigned& found, unsigned& per_track) {
    std::vector<std::vector<unsigned char>> tracks(gcr::Tracks_525);
    for (unsigned t = 0; t < gcr::Tracks_525; ++t)
        tracks[t] = nibbles(t, 0);
    auto lay_out = [&](unsigned sectors) {
        per_track = sectors;
        out.assign(1LL * gcr::Tracks_525 * sectors * Sector_size, 0);
        unreadable.assign(out.size() / Sector_size, true);
    };
    auto put = [&](std::size_t at, const gcr::sector_525& sector) {
        std::memcpy(out.data() + at * Sector_size, sector.data(), Sector_size);
        unreadable[at] = false;
        ++found;
    };
    lay_out(gcr::Sectors_525);
    std::array<gcr::sector_525, gcr::Sectors_525> sectors;
    for (unsigned t = 0; t < gcr::Tracks_525; ++t) {
        const unsigned got = gcr::decode_525(tracks[t], t, sectors);
        for (unsigned p = 0; p < gcr::Sectors_525; ++p)
            if (got & 1u << p) put(t * gcr::Sectors_525 + Dos_sector_of[p], sectors[p]);
    }
    if (found > 0) return;
    lay_out(gcr::Sectors_13);
    std::array<gcr::sector_525, gcr::Sectors_13> old;
    for (unsigned t = 0; t < gcr::Tracks_525; ++t) {
        const unsigned got = gcr::decode_525_13(tracks[t], t, old);
        for (unsigned s = 0; s < gcr::Sectors_13; ++s)
            if (got & 1u << s) put(t * gcr::Sectors_13 + s, old[s]);
    }
}

// The volume of a 3.5" disk, its blocks in order: each track of side 0,
// then the same track of side 1.
void decode_35_disk(const nibbles_fn& nibbles, unsigned sides, std::vector<unsigned char>& out,
                    std::vector<bool>& unreadable, unsigned& found) {
    unsigned blocks = 0;
    for (unsigned t = 0; t < gcr::Tracks_35; ++t)
        blocks += sides * gcr::sectors_35(t);
    out.assign(1LL * blocks * Block_size, 0);
    unreadable.assign(out.size() / Sector_size, true);
    std::array<gcr::block_35, gcr::Max_sectors_35> sectors;
    unsigned block = 0;
    for (unsigned t = 0; t < gcr::Tracks_35; ++t)
        for (unsigned s = 0; s < sides; ++s) {
            const unsigned n = gcr::sectors_35(t);
            const unsigned got = gcr::decode_35(nibbles(t, s), t, s, n, sectors);
            for (unsigned k = 0; k < n; ++k, ++block) {
                if (!(got & 1u << k)) continue;
                std::memcpy(out.data() + 1LL * block * Block_size, sectors[k].data(), Block_size);
                unreadable[2 * block] = unreadable[2 * block + 1] = false;
                ++found;
            }
        }
}

// The chunks of a WOZ image that matter here.
struct woz {
    int version = 0;
    unsigned disk_type = 0; // 1: 5.25", 2: 3.5"
    unsigned sides = 1;
    const unsigned char* tmap = nullptr;
    const unsigned char* trks = nullptr;
    std::size_t trks_size = 0;
    const unsigned char* flux = nullptr;
};

bool parse_woz(const std::vector<unsigned char>& f, woz& w) {
    w.version = f[3] == '1' ? 1 : 2;
    const unsigned char* info = nullptr;
    std::size_t info_size = 0;
    std::size_t at = Woz_header;
    while (at + 8 <= f.size()) {
        const unsigned char* id = &f[at];
        const std::uint32_t size = long_le(&f[at + 4]);
        at += 8;
        if (size > f.size() - at) return false; // cut short
        const unsigned char* data = &f[at];
        if (std::memcmp(id, "INFO", 4) == 0) {
            info = data;
            info_size = size;
        } else if (std::memcmp(id, "TMAP", 4) == 0 && size >= Map_entries) {
            w.tmap = data;
        } else if (std::memcmp(id, "TRKS", 4) == 0) {
            w.trks = data;
            w.trks_size = size;
        } else if (std::memcmp(id, "FLUX", 4) == 0 && size >= Map_entries) {
            w.flux = data;
        }
        at += size;
    }
    if (!info || info_size < 38 || !w.tmap || !w.trks) return false;
    w.disk_type = info[1];
    if (w.version >= 2 && info[0] >= 2) w.sides = info[37] == 2 ? 2 : 1;
    return w.disk_type == 1 || (w.disk_type == 2 && w.version >= 2);
}

// The bits of track `index` of the TRKS chunk, or none when the entry lies.
std::vector<unsigned char> woz_track(const std::vector<unsigned char>& f, const woz& w,
                                     unsigned index) {
    if (w.version == 1) {
        if ((index + 1ULL) * Woz1_track > w.trks_size) return {};
        const unsigned char* t = w.trks + index * Woz1_track;
        const unsigned bits = word_le(t + Woz1_bits + 2);
        if (bits > Woz1_bits * 8) return {};
        return gcr::nibbles_from_bits(t, bits);
    }
    if ((index + 1ULL) * Woz2_entry > w.trks_size) return {};
    const unsigned char* e = w.trks + index * Woz2_entry;
    const unsigned long long start = word_le(e) * 512ULL, bytes = word_le(e + 2) * 512ULL;
    const std::uint32_t bits = long_le(e + 4);
    if (start + bytes > f.size() || bits > bytes * 8 || bits > Max_track_bits) return {};
    return gcr::nibbles_from_bits(f.data() + start, bits);
}

open_result decode_woz(image& im) {
    const std::vector<unsigned char>& f = *im.dev->held();
    woz w;
    if (f.size() < Woz_header || !parse_woz(f, w)) return open_result::bad_header;
    if (const std::uint32_t stored = long_le(&f[8]); stored != 0)
        im.checksum_mismatch =
            stored != crc32(0L, f.data() + Woz_header, static_cast<uInt>(f.size() - Woz_header));
    const bool flat = w.disk_type == 1; // 5.25": the map is of quarter tracks
    auto map_index = [&](unsigned t, unsigned s) { return flat ? t * 4 : t * 2 + s; };
    bool flux_tracks = false;
    const nibbles_fn nibbles = [&](unsigned t, unsigned s) {
        const unsigned i = map_index(t, s);
        if (w.tmap[i] != No_track) return woz_track(f, w, w.tmap[i]);
        flux_tracks |= w.flux && w.flux[i] != No_track;
        return std::vector<unsigned char>{};
    };
    std::vector<unsigned char> volume;
    std::vector<bool> unreadable;
    unsigned found = 0, per_track = Dos_sectors;
    if (flat)
        decode_525_disk(nibbles, volume, unreadable, found, per_track);
    else
        decode_35_disk(nibbles, w.sides, volume, unreadable, found);
    if (found == 0) return flux_tracks ? open_result::flux_only : open_result::not_image;
    im.dev = memory_device(std::move(volume));
    im.dev->unreadable = std::move(unreadable);
    im.dev->dos_order = flat;
    im.dev->track_sectors = per_track;
    im.flux_tracks = flux_tracks;
    return open_result::ok;
}

open_result decode_nibbles(image& im) {
    const std::vector<unsigned char>& f = *im.dev->held();
    const std::size_t track = nibble_track_size(static_cast<long long>(f.size()));
    std::vector<unsigned char> volume;
    std::vector<bool> unreadable;
    unsigned found = 0, per_track = Dos_sectors;
    decode_525_disk([&](unsigned t, unsigned) { return gcr::nibbles_twice(&f[t * track], track); },
                    volume, unreadable, found, per_track);
    if (found == 0) return open_result::not_image;
    im.dev = memory_device(std::move(volume));
    im.dev->unreadable = std::move(unreadable);
    im.dev->dos_order = true;
    im.dev->track_sectors = per_track;
    return open_result::ok;
}

} // namespace

bool is_track_image(const unsigned char* head, std::size_t n, long long size) {
    return woz_magic(head, n) || nibble_track_size(size) != 0;
}

open_result decode_tracks(image& im) {
    const std::vector<unsigned char>& f = *im.dev->held();
    const open_result r = woz_magic(f.data(), f.size()) ? decode_woz(im) : decode_nibbles(im);
    if (r != open_result::ok) return r;
    im.track_image = true;
    im.locked = true;
    return open_result::ok;
}

} // namespace disk::detail
