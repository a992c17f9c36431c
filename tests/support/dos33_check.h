// SPDX-License-Identifier: MIT
// A reader of DOS 3.3 volumes of the tests' own, written from the published
// disk layout and sharing nothing with the product's: the VTOC at track 17
// sector 0, the catalog chain it starts, each file's chain of track/sector
// lists. It takes the volume's 140K in DOS sector order (volume_bytes makes
// them from an image file) and gives the files with their sectors as
// stored, and every problem of the whole volume: a sector two owners claim,
// a sector in use the bit map calls free (or one free it calls in use,
// outside tracks 0 to 2 where DOS itself lies, and the catalog track), a
// sector count in an entry that is not its lists and data sectors.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace dos33_check {

constexpr unsigned Tracks = 35, Sectors = 16, Bytes = 256;
using bytes = std::vector<unsigned char>;

struct file {
    std::string name;  // high bits cleared, trailing blanks cut
    unsigned type = 0; // lock bit cleared
    bool locked = false;
    unsigned counted = 0;          // the entry's sector count
    bytes stored;                  // the data sectors in order, holes as zeros
    std::vector<unsigned> sectors; // every sector it owns, lists included (track * 16 + sector)

    // A text file as DOS reads it back through every hole: to its last
    // byte that is not zero, bit 7 cleared.
    bytes text() const {
        std::size_t n = stored.size();
        while (n > 0 && stored[n - 1] == 0)
            --n;
        bytes out(stored.begin(), stored.begin() + static_cast<long>(n));
        for (unsigned char& c : out)
            c &= 0x7F;
        return out;
    }
    // A binary file's load address and data, as its header gives them.
    unsigned address() const { return stored.size() >= 2 ? stored[0] | stored[1] << 8 : 0; }
    bytes binary() const {
        if (stored.size() < 4) return {};
        const std::size_t n = std::min<std::size_t>(stored[2] | stored[3] << 8, stored.size() - 4);
        return bytes(stored.begin() + 4, stored.begin() + 4 + static_cast<long>(n));
    }
};

struct report {
    std::vector<file> files;
    std::vector<std::string> problems;
    unsigned free_sectors = 0; // by the bit map
    std::vector<bool> free;    // the bit map's word for each sector

    const file* find(const std::string& name) const {
        for (const file& f : files)
            if (f.name == name) return &f;
        return nullptr;
    }
};

inline report read(const bytes& volume) {
    report r;
    auto problem = [&](const std::string& p) { r.problems.push_back(p); };
    if (volume.size() != Tracks * Sectors * Bytes) {
        problem("not a 140K volume");
        return r;
    }
    auto sector = [&](unsigned t, unsigned s) { return volume.data() + (t * Sectors + s) * Bytes; };
    std::vector<std::string> owner(Tracks * Sectors);
    auto claim = [&](unsigned t, unsigned s, const std::string& who) {
        if (t >= Tracks || s >= Sectors) {
            problem(who + ": sector past the disk");
            return false;
        }
        if (!owner[t * Sectors + s].empty()) {
            problem(who + ": T" + std::to_string(t) + " S" + std::to_string(s) + " also " +
                    owner[t * Sectors + s] + "'s");
            return false;
        }
        owner[t * Sectors + s] = who;
        return true;
    };
    const unsigned char* vtoc = sector(17, 0);
    if (vtoc[0x27] != 122 || vtoc[0x34] != Tracks || vtoc[0x35] != Sectors || vtoc[0x36] != 0 ||
        vtoc[0x37] != 1)
        problem("VTOC geometry");
    claim(17, 0, "VTOC");
    unsigned ct = vtoc[1], cs = vtoc[2];
    bool ended = false;
    // Every sector of the chain is the catalog's, those after the entry
    // that ends it too.
    while (ct != 0) {
        if (!claim(ct, cs, "catalog")) break;
        const unsigned char* c = sector(ct, cs);
        for (unsigned k = 0; k < 7 && !ended; ++k) {
            const unsigned char* e = c + 0x0B + 35 * k;
            if (e[0] == 0) {
                ended = true;
                break;
            }
            if (e[0] == 0xFF) continue;
            file f;
            std::size_t len = 30;
            while (len > 0 && (e[3 + len - 1] & 0x7F) == ' ')
                --len;
            for (std::size_t i = 0; i < len; ++i)
                f.name += static_cast<char>(e[3 + i] & 0x7F);
            f.type = e[2] & 0x7F;
            f.locked = (e[2] & 0x80) != 0;
            f.counted = e[0x21] | e[0x22] << 8;
            unsigned lt = e[0], ls = e[1];
            while (lt != 0) {
                if (!claim(lt, ls, f.name)) break;
                f.sectors.push_back(lt * Sectors + ls);
                const unsigned char* l = sector(lt, ls);
                const unsigned first = l[5] | l[6] << 8;
                for (unsigned p = 0; p < 122; ++p) {
                    const unsigned dt = l[0x0C + 2 * p], ds = l[0x0D + 2 * p];
                    if (dt == 0) continue;
                    if (!claim(dt, ds, f.name)) continue;
                    f.sectors.push_back(dt * Sectors + ds);
                    const std::size_t at = (first + p) * Bytes;
                    if (f.stored.size() < at + Bytes) f.stored.resize(at + Bytes, 0);
                    std::memcpy(f.stored.data() + at, sector(dt, ds), Bytes);
                }
                lt = l[1];
                ls = l[2];
            }
            if (f.counted != f.sectors.size())
                problem(f.name + ": counts " + std::to_string(f.counted) + " sectors, owns " +
                        std::to_string(f.sectors.size()));
            r.files.push_back(std::move(f));
        }
        ct = c[1];
        cs = c[2];
    }
    r.free.assign(Tracks * Sectors, false);
    for (unsigned t = 0; t < Tracks; ++t)
        for (unsigned s = 0; s < Sectors; ++s) {
            const unsigned char byte = vtoc[0x38 + 4 * t + (s >= 8 ? 0 : 1)];
            const bool is_free = (byte >> (s % 8) & 1) != 0;
            r.free[t * Sectors + s] = is_free;
            r.free_sectors += is_free;
            const bool owned = !owner[t * Sectors + s].empty();
            if (owned && is_free)
                problem("T" + std::to_string(t) + " S" + std::to_string(s) + " of " +
                        owner[t * Sectors + s] + " marked free");
            if (!owned && !is_free && t > 2 && t != 17)
                problem("T" + std::to_string(t) + " S" + std::to_string(s) + " in use by nothing");
        }
    return r;
}

// The 140K volume an image file holds, in DOS sector order: gzip inflated,
// a 2IMG header's data taken, sectors put back in DOS order when the file
// keeps them in ProDOS order (`prodos_order`).
inline bytes volume_bytes(const std::string& path, bool prodos_order = false) {
    bytes b;
    if (gzFile g = gzopen(path.c_str(), "rb")) {
        unsigned char buf[1 << 14];
        int n;
        while ((n = gzread(g, buf, sizeof buf)) > 0)
            b.insert(b.end(), buf, buf + n);
        gzclose(g);
    }
    if (b.size() >= 64 && std::memcmp(b.data(), "2IMG", 4) == 0) {
        const unsigned offset = b[0x18] | b[0x19] << 8 | b[0x1A] << 16;
        const unsigned length = b[0x1C] | b[0x1D] << 8 | b[0x1E] << 16;
        b = bytes(b.begin() + offset, b.begin() + offset + length);
    }
    if (prodos_order && b.size() == Tracks * Sectors * Bytes) {
        // Block b of track t holds DOS sectors (0,14) (13,12) ... (1,15).
        constexpr unsigned halves[8][2] = {{0, 14}, {13, 12}, {11, 10}, {9, 8},
                                           {7, 6},  {5, 4},   {3, 2},   {1, 15}};
        bytes dos(b.size());
        for (unsigned t = 0; t < Tracks; ++t)
            for (unsigned k = 0; k < 8; ++k)
                for (unsigned h = 0; h < 2; ++h)
                    std::memcpy(dos.data() + (t * Sectors + halves[k][h]) * Bytes,
                                b.data() + (t * 8 + k) * 512 + h * Bytes, Bytes);
        b = dos;
    }
    return b;
}

// The same volume in ProDOS order (a .po made of a .do).
inline bytes prodos_ordered(const bytes& dos) {
    constexpr unsigned halves[8][2] = {{0, 14}, {13, 12}, {11, 10}, {9, 8},
                                       {7, 6},  {5, 4},   {3, 2},   {1, 15}};
    bytes po(dos.size());
    for (unsigned t = 0; t < Tracks; ++t)
        for (unsigned k = 0; k < 8; ++k)
            for (unsigned h = 0; h < 2; ++h)
                std::memcpy(po.data() + (t * 8 + k) * 512 + h * Bytes,
                            dos.data() + (t * Sectors + halves[k][h]) * Bytes, Bytes);
    return po;
}

// A freshly initialised data disk: the VTOC, the catalog chained from
// sector 15 down to 1 of track 17, tracks 0 to 2 and 17 in use.
inline bytes blank_volume() {
    bytes v(Tracks * Sectors * Bytes, 0);
    unsigned char* vtoc = v.data() + 17 * Sectors * Bytes;
    vtoc[1] = 17;
    vtoc[2] = 15;
    vtoc[3] = 3;
    vtoc[6] = 254;
    vtoc[0x27] = 122;
    vtoc[0x30] = 17;
    vtoc[0x31] = 1;
    vtoc[0x34] = Tracks;
    vtoc[0x35] = Sectors;
    vtoc[0x37] = 1;
    for (unsigned t = 3; t < Tracks; ++t)
        if (t != 17) vtoc[0x38 + 4 * t] = vtoc[0x39 + 4 * t] = 0xFF;
    for (unsigned s = 15; s >= 1; --s) {
        unsigned char* c = v.data() + (17 * Sectors + s) * Bytes;
        if (s > 1) {
            c[1] = 17;
            c[2] = static_cast<unsigned char>(s - 1);
        }
    }
    return v;
}

} // namespace dos33_check
