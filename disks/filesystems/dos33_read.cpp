// SPDX-License-Identifier: MIT
// DOS 3.3 volumes: the VTOC, the catalog chain and files through their
// track/sector lists. Text files end at their last byte that is not zero
// (a random-access file holds zeros between its records) and read as
// ProDOS text does (high bit cleared); binary and BASIC files lose the
// length header DOS keeps in front of them.
#include <algorithm>
#include <cstring>

#include "disks/image.h"

namespace disk::detail {

namespace {

constexpr unsigned Vtoc_track = 17;
constexpr unsigned Entries_per_sector = 7;
constexpr unsigned Entry_bytes = 35;
constexpr unsigned Pairs_per_list = 122;
// A random-access text file may reach far past the disk's own sectors
// through holes; beyond this many it is taken as damaged.
constexpr unsigned Max_file_sectors = 32768;

enum : unsigned char {
    Dos_text = 0x00,
    Dos_integer = 0x01,
    Dos_applesoft = 0x02,
    Dos_binary = 0x04
};

unsigned char prodos_type_of(unsigned char dos_type) {
    switch (dos_type) {
    case Dos_text:
        return 0x04;
    case Dos_integer:
        return 0xFA;
    case Dos_applesoft:
        return 0xFC;
    case Dos_binary:
        return 0x06;
    case 0x10:
        return 0xFE; // relocatable
    default:
        return 0x00;
    }
}

bool sector_ok(unsigned t, unsigned s) {
    return t < Dos_tracks && s < Dos_sectors;
}

// The file's data sectors in order, (0,0) for a hole. False when a list
// leaves the disk, loops or reaches too far.
bool data_sectors(const image& im, unsigned key, std::vector<unsigned>& out) {
    out.clear();
    std::vector<bool> seen(Dos_tracks * Dos_sectors);
    unsigned char l[Sector_size];
    unsigned t = key >> 8, s = key & 0xFF;
    while (t != 0 || s != 0) {
        if (!sector_ok(t, s) || seen[t * Dos_sectors + s] || !read_sector(im, t, s, l))
            return false;
        seen[t * Dos_sectors + s] = true;
        const unsigned offset = word(l + 5);
        for (unsigned k = 0; k < Pairs_per_list; ++k) {
            const unsigned dt = l[0x0C + 2 * k], ds = l[0x0D + 2 * k];
            if (dt == 0 && ds == 0) continue;
            if (!sector_ok(dt, ds)) return false;
            const unsigned at = offset + k;
            if (at >= Max_file_sectors) return false;
            if (out.size() <= at) out.resize(at + 1, 0);
            out[at] = dt << 8 | ds;
        }
        t = l[1];
        s = l[2];
    }
    return true;
}

} // namespace

bool dos33_vtoc_ok(const unsigned char* v) {
    return v[1] >= 1 && v[1] < Dos_tracks && v[2] < Dos_sectors && v[0x34] == Dos_tracks &&
           v[0x35] == Dos_sectors && word(v + 0x36) == Sector_size;
}

bool dos33_read(const image& im, const entry& e, const sink_fn& sink) {
    std::vector<unsigned> sectors;
    if (!data_sectors(im, e.key, sectors)) return false;
    unsigned char d[Sector_size];
    auto load = [&](std::size_t i) {
        if (i >= sectors.size() || sectors[i] == 0) {
            std::memset(d, 0, sizeof d);
            return true;
        }
        return read_sector(im, sectors[i] >> 8, sectors[i] & 0xFF, d);
    };
    if (e.form == Dos_text) {
        // Up to the last byte that is not zero, holes read as zeros: a
        // random-access file's records lie apart with zeros between them
        // (its first may even be a hole), and a sequential file ends at its
        // first zero byte anyway, since DOS fills the rest of its last sector
        // with zeros. Zeros are handed on only when more text follows them.
        static constexpr unsigned char zeros[Sector_size] = {};
        std::size_t pending = 0;
        for (std::size_t i = 0; i < sectors.size(); ++i) {
            if (sectors[i] == 0) {
                pending += Sector_size;
                continue;
            }
            if (!load(i)) return false;
            std::size_t last = Sector_size;
            while (last > 0 && d[last - 1] == 0)
                --last;
            if (last == 0) {
                pending += Sector_size;
                continue;
            }
            for (; pending > 0; pending -= std::min<std::size_t>(pending, Sector_size))
                if (!sink(zeros, std::min<std::size_t>(pending, Sector_size))) return false;
            for (std::size_t n = 0; n < last; ++n)
                d[n] &= 0x7F;
            if (!sink(d, last)) return false;
            pending = Sector_size - last;
        }
        return true;
    }
    std::size_t skip = 0;
    long length = -1; // all the sectors
    if (e.form == Dos_binary || e.form == Dos_applesoft || e.form == Dos_integer) {
        if (!load(0)) return false;
        skip = e.form == Dos_binary ? 4 : 2;
        length = static_cast<long>(word(d + skip - 2));
        if (static_cast<long>(skip) + length > static_cast<long>(sectors.size()) * Sector_size)
            return false; // a length the sectors cannot hold
    }
    long left = length < 0 ? static_cast<long>(sectors.size()) * Sector_size : length;
    for (std::size_t i = 0; i < sectors.size() && left > 0; ++i) {
        if (!load(i)) return false;
        const std::size_t from = i == 0 ? skip : 0;
        std::size_t n = Sector_size - from;
        if (static_cast<long>(n) > left) n = static_cast<std::size_t>(left);
        if (!sink(d + from, n)) return false;
        left -= static_cast<long>(n);
    }
    return true;
}

bool dos33_list(const image& im, std::vector<entry>& out, bool& damaged) {
    unsigned char v[Sector_size], c[Sector_size];
    if (!read_sector(im, Vtoc_track, 0, v)) return false;
    std::vector<bool> seen(Dos_tracks * Dos_sectors);
    unsigned t = v[1], s = v[2];
    bool done = false;
    while (!done && (t != 0 || s != 0)) {
        if (!sector_ok(t, s) || seen[t * Dos_sectors + s] || !read_sector(im, t, s, c)) {
            damaged = true;
            break;
        }
        seen[t * Dos_sectors + s] = true;
        for (unsigned k = 0; k < Entries_per_sector; ++k) {
            const unsigned char* p = c + 0x0B + k * Entry_bytes;
            if (p[0] == 0) { // never used: the catalog ends here
                done = true;
                break;
            }
            if (p[0] == 0xFF) continue; // deleted
            entry e;
            std::size_t len = 30;
            while (len > 0 && (p[3 + len - 1] & 0x7F) == ' ')
                --len;
            for (std::size_t i = 0; i < len; ++i)
                e.name += static_cast<char>(p[3 + i] & 0x7F);
            e.locked = (p[2] & 0x80) != 0;
            e.form = p[2] & 0x7F; // the type byte
            e.file_type = prodos_type_of(e.form);
            e.key = p[0] << 8 | p[1];
            e.blocks_used = word(p + 33);
            long size = 0;
            const bool whole = dos33_read(im, e, [&](const unsigned char*, std::size_t n) {
                size += static_cast<long>(n);
                return true;
            });
            if (!whole) size = 0; // a damaged file fails when it is read
            e.eof = size;
            out.push_back(std::move(e));
        }
        t = c[1];
        s = c[2];
    }
    return true;
}

} // namespace disk::detail
