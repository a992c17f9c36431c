// SPDX-License-Identifier: MIT
// DOS 3.3 volumes: the VTOC, the catalog chain and files through their
// track/sector lists. Text files end at their last byte that is not zero
// (a random-access file holds zeros between its records) and read as
// ProDOS text does (high bit cleared); binary and BASIC files lose the
// length header DOS keeps in front of them, a binary file's load address
// given as its aux type.
#include <algorithm>
#include <cstring>

#include "disks/filesystems/dos33_layout.h"

namespace disk::detail {

namespace {

using namespace dos33;

// The volume's sectors, read only.
sectors sectors_of(const image& im) {
    sectors d;
    d.per_track = im.dev->track_sectors;
    d.read = [&im](unsigned t, unsigned s, unsigned char* out) {
        return read_sector(im, t, s, out);
    };
    return d;
}

// A binary file's load address, from the header in its first sector (0
// when it cannot be read).
unsigned load_address(const image& im, const entry& e) {
    std::vector<unsigned> data;
    unsigned char d[Sector_size];
    if (!file_sectors(sectors_of(im), e.key, data) || data.empty() || data[0] == 0 ||
        !read_sector(im, data[0] >> 8, data[0] & 0xFF, d))
        return 0;
    return word(d);
}

} // namespace

bool dos33_vtoc_ok(const unsigned char* v, unsigned track_sectors) {
    return v[1] >= 1 && v[1] < Dos_tracks && v[2] < track_sectors && v[0x34] == Dos_tracks &&
           v[0x35] == track_sectors && word(v + 0x36) == Sector_size;
}

int dos33_order_score(const image& im) {
    const sectors d = sectors_of(im);
    unsigned char v[Sector_size], c[Sector_size], l[Sector_size];
    if (!read_sector(im, Vtoc_track, 0, v)) return -1;
    std::vector<bool> seen(d.count());
    int catalog = 0, good = 0, bad = 0;
    bool ended = false;
    // The chain is followed past the entry that ends the catalog, as far
    // as it makes sense: in the wrong order it soon leads elsewhere (a blank
    // catalog's second sector is its last).
    for (unsigned t = v[1], s = v[2]; t != 0;) {
        if (!d.on_disk(t, s) || seen[d.index(t, s)] || !read_sector(im, t, s, c)) {
            if (ended) break;
            return -1;
        }
        seen[d.index(t, s)] = true;
        ++catalog;
        for (unsigned k = 0; k < Entries_per_sector && !ended; ++k) {
            const unsigned char* p = c + First_entry + k * Entry_bytes;
            ended = p[0] == 0;
            if (ended || p[0] == Deleted) continue;
            // Each list of the file on the disk, once, at a multiple of 122
            // sectors into it, its pairs on the disk.
            std::vector<bool> lists(d.count());
            bool sound = true;
            for (unsigned lt = p[0], ls = p[1]; sound && lt != 0;) {
                sound = d.on_disk(lt, ls) && !lists[d.index(lt, ls)] &&
                        read_sector(im, lt, ls, l) && word(l + 5) % Pairs_per_list == 0;
                if (!sound) break;
                lists[d.index(lt, ls)] = true;
                for (unsigned q = 0; q < Pairs_per_list && sound; ++q)
                    sound = d.on_disk(l[First_pair + 2 * q], l[First_pair + 2 * q + 1]) ||
                            l[First_pair + 2 * q] == 0;
                lt = l[1];
                ls = l[2];
            }
            (sound ? good : bad) += 1;
        }
        t = c[1];
        s = c[2];
    }
    if (bad > good) return -1;
    return catalog + 2 * good;
}

bool dos33_read(const image& im, const entry& e, const sink_fn& sink) {
    std::vector<unsigned> sectors;
    if (!file_sectors(sectors_of(im), e.key, sectors)) return false;
    unsigned char d[Sector_size];
    auto load = [&](std::size_t i) {
        if (i >= sectors.size() || sectors[i] == 0) {
            std::memset(d, 0, sizeof d);
            return true;
        }
        return read_sector(im, sectors[i] >> 8, sectors[i] & 0xFF, d);
    };
    if (e.form == Type_text) {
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
    if (e.form == Type_binary || e.form == Type_applesoft || e.form == Type_integer) {
        if (!load(0)) return false;
        skip = e.form == Type_binary ? 4 : 2;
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
    const sectors d = sectors_of(im);
    std::vector<bool> seen(d.count());
    unsigned t = v[1], s = v[2];
    bool done = false;
    while (!done && t != 0) {
        if (!d.on_disk(t, s) || seen[d.index(t, s)] || !read_sector(im, t, s, c)) {
            damaged = true;
            break;
        }
        seen[d.index(t, s)] = true;
        for (unsigned k = 0; k < Entries_per_sector; ++k) {
            const unsigned char* p = c + First_entry + k * Entry_bytes;
            if (p[0] == 0) { // never used: the catalog ends here
                done = true;
                break;
            }
            if (p[0] == Deleted) continue;
            entry e;
            e.name = name_of(p);
            e.locked = (p[2] & Locked) != 0;
            e.form = p[2] & 0x7F; // the type byte
            e.file_type = prodos_type_of(e.form);
            e.key = p[0] << 8 | p[1];
            e.blocks_used = word(p + 0x21);
            long size = 0;
            const bool whole = dos33_read(im, e, [&](const unsigned char*, std::size_t n) {
                size += static_cast<long>(n);
                return true;
            });
            if (!whole) size = 0; // a damaged file fails when it is read
            e.eof = size;
            if (e.form == Type_binary)
                e.aux_type = static_cast<unsigned short>(load_address(im, e));
            out.push_back(std::move(e));
        }
        t = c[1];
        s = c[2];
    }
    return true;
}

} // namespace disk::detail
