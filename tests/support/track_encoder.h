// SPDX-License-Identifier: MIT
// Floppy tracks made from a volume's sectors, as a disk drive's firmware
// writes them, for the tests of the track-image reader: 16-sector 5.25"
// tracks (4-and-4 address fields, 6-and-2 data fields) and 3.5" tracks of
// 12 to 8 sectors, put into nibble images (.nib, .nb2) and WOZ 1 and 2
// files. Written from the public descriptions of those formats, apart from
// the reader under test, so that a round trip through both checks each.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace track_encoder {

using bytes = std::vector<unsigned char>;

// A byte on the track and the zero bits written after it (2 after a
// self-sync byte, 0 after data).
struct nib {
    unsigned char value;
    unsigned char pad;
};
using track = std::vector<nib>;

// Which sectors to spoil (track, side, sector): their data checksum is
// written wrong.
using spoil_fn = std::function<bool(unsigned track, unsigned side, unsigned sector)>;
inline bool spoil_none(unsigned, unsigned, unsigned) {
    return false;
}

inline const std::array<unsigned char, 64>& six_and_two() {
    static const std::array<unsigned char, 64> t = [] {
        // Disk bytes: the high bit set, at most one pair of adjacent zero
        // bits, at least one pair of adjacent one bits below the high bit,
        // and neither of the marks' 0xAA and 0xD5.
        std::array<unsigned char, 64> out{};
        int n = 0;
        for (unsigned b = 0x80; b <= 0xFF && n < 64; ++b) {
            if (b == 0xAA || b == 0xD5) continue;
            int zeros = 0;
            bool pair = false;
            for (int i = 0; i < 7; ++i) {
                zeros += (b >> i & 3) == 0;
                if (i < 6) pair |= (b >> i & 3) == 3;
            }
            if (zeros > 1 || !pair) continue;
            out[static_cast<std::size_t>(n++)] = static_cast<unsigned char>(b);
        }
        return out;
    }();
    return t;
}

inline void sync(track& t, int n) {
    for (int i = 0; i < n; ++i)
        t.push_back({0xFF, 2});
}

inline void raw(track& t, std::initializer_list<unsigned char> v) {
    for (unsigned char b : v)
        t.push_back({b, 0});
}

inline void six(track& t, unsigned v) {
    t.push_back({six_and_two()[v & 0x3F], 0});
}

inline void odd_even(track& t, unsigned v) {
    raw(t, {static_cast<unsigned char>(v >> 1 | 0xAA), static_cast<unsigned char>(v | 0xAA)});
}

// The physical sector each DOS 3.3 sector lies in on a 5.25" track.
constexpr std::array<unsigned, 16> Physical_of_dos = {0,  13, 11, 9, 7, 5, 3, 1,
                                                      14, 12, 10, 8, 6, 4, 2, 15};

// One 5.25" track from the 16 sectors of track `tn` of a volume in DOS 3.3
// order (4,096 bytes).
inline track track_525(const unsigned char* dos_track, unsigned tn, unsigned volume,
                       const spoil_fn& spoil) {
    track t;
    sync(t, 48);
    for (unsigned phys = 0; phys < 16; ++phys) {
        unsigned dos = 0;
        while (Physical_of_dos[dos] != phys)
            ++dos;
        const unsigned char* d = dos_track + dos * 256;
        raw(t, {0xD5, 0xAA, 0x96});
        odd_even(t, volume);
        odd_even(t, tn);
        odd_even(t, phys);
        odd_even(t, volume ^ tn ^ phys);
        raw(t, {0xDE, 0xAA, 0xEB});
        sync(t, 6);
        raw(t, {0xD5, 0xAA, 0xAD});
        std::array<unsigned, 342> v{};
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned low = (d[i] & 1) << 1 | (d[i] >> 1 & 1);
            v[i % 86] |= low << (2 * (i / 86));
            v[86 + i] = d[i] >> 2;
        }
        unsigned last = 0;
        for (unsigned x : v) {
            six(t, x ^ last);
            last = x;
        }
        six(t, spoil(tn, 0, phys) ? last ^ 1 : last);
        raw(t, {0xDE, 0xAA, 0xEB});
        sync(t, 20);
    }
    return t;
}

// One 3.5" track of side `side` from its blocks (`n` of 512 bytes), the
// sectors laid down two apart as the firmware formats them.
inline track track_35(const unsigned char* blocks, unsigned tn, unsigned side, unsigned n,
                      const spoil_fn& spoil) {
    std::vector<unsigned> order(n, n);
    for (unsigned s = 0, at = 0; s < n; ++s) {
        while (order[at] != n)
            at = (at + 1) % n;
        order[at] = s;
        at = (at + 2) % n;
    }
    track t;
    sync(t, 40);
    for (unsigned s : order) {
        const unsigned side_byte = (side ? 0x20 : 0) | tn >> 6, format = 0x22;
        raw(t, {0xD5, 0xAA, 0x96});
        for (unsigned v : {tn & 0x3F, s, side_byte, format, (tn & 0x3F) ^ s ^ side_byte ^ format})
            six(t, v);
        raw(t, {0xDE, 0xAA});
        sync(t, 5);
        raw(t, {0xD5, 0xAA, 0xAD});
        six(t, s);
        std::array<unsigned char, 524> in{}; // 12 tag bytes, then the block
        std::memcpy(in.data() + 12, blocks + s * 512, 512);
        unsigned c1 = 0, c2 = 0, c3 = 0;
        for (std::size_t i = 0; i < in.size();) {
            c1 = (c1 & 0xFF) << 1;
            if (c1 & 0x100) c1 |= 1;
            const unsigned b1 = in[i++];
            c3 += b1 + (c1 >> 8);
            c1 &= 0xFF;
            const unsigned e1 = b1 ^ c1;
            const unsigned b2 = in[i++];
            c2 += b2 + (c3 >> 8);
            c3 &= 0xFF;
            const unsigned e2 = b2 ^ c3;
            if (i == in.size()) {
                six(t, (e1 & 0xC0) >> 2 | (e2 & 0xC0) >> 4);
                six(t, e1);
                six(t, e2);
                break;
            }
            const unsigned b3 = in[i++];
            c1 += b3 + (c2 >> 8);
            c2 &= 0xFF;
            const unsigned e3 = b3 ^ c2;
            six(t, (e1 & 0xC0) >> 2 | (e2 & 0xC0) >> 4 | (e3 & 0xC0) >> 6);
            six(t, e1);
            six(t, e2);
            six(t, e3);
        }
        c1 &= 0xFF;
        c2 &= 0xFF;
        if (spoil(tn, side, s)) c3 ^= 1;
        six(t, (c3 & 0xC0) >> 2 | (c2 & 0xC0) >> 4 | (c1 & 0xC0) >> 6);
        six(t, c3);
        six(t, c2);
        six(t, c1);
        raw(t, {0xDE, 0xAA});
        sync(t, 12);
    }
    return t;
}

inline unsigned sectors_35(unsigned tn) {
    return 12 - tn / 16;
}

// The tracks of a 140K volume in DOS 3.3 sector order.
inline std::vector<track> tracks_525(const bytes& dos_order, const spoil_fn& spoil = spoil_none) {
    std::vector<track> out;
    for (unsigned t = 0; t < 35; ++t)
        out.push_back(track_525(dos_order.data() + t * 4096, t, 254, spoil));
    return out;
}

// The tracks of a 400K (one side) or 800K (two sides) volume in block
// order, each cylinder's side 0 then side 1.
inline std::vector<track> tracks_35(const bytes& blocks, unsigned sides,
                                    const spoil_fn& spoil = spoil_none) {
    std::vector<track> out;
    std::size_t at = 0;
    for (unsigned t = 0; t < 80; ++t)
        for (unsigned s = 0; s < sides; ++s) {
            out.push_back(track_35(blocks.data() + at, t, s, sectors_35(t), spoil));
            at += 512 * sectors_35(t);
        }
    return out;
}

// A nibble image: each track's bytes, filled up with sync bytes to
// `track_size` (6,656 for .nib, 6,384 for .nb2).
inline bytes nibble_image(const std::vector<track>& tracks, std::size_t track_size) {
    bytes out;
    for (const track& t : tracks) {
        std::size_t n = 0;
        for (const nib& b : t)
            if (n++ < track_size) out.push_back(b.value);
        for (; n < track_size; ++n)
            out.push_back(0xFF);
    }
    return out;
}

// A track's bits, most significant first, and how many.
inline bytes bit_stream(const track& t, std::size_t& bit_count) {
    bit_count = 0;
    for (const nib& b : t)
        bit_count += 8u + b.pad;
    // Sized once and written a byte's worth at a time: a test build with
    // the sanitizers spends seconds on a bit at a time pushed back.
    bytes out((bit_count + 7) / 8, 0);
    std::size_t at = 0;
    for (const nib& b : t) {
        const std::size_t shift = at % 8;
        out[at / 8] = static_cast<unsigned char>(out[at / 8] | b.value >> shift);
        if (shift) out[at / 8 + 1] = static_cast<unsigned char>(b.value << (8 - shift));
        at += 8u + b.pad; // the pad bits are zeros already
    }
    return out;
}

inline void put16(bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

inline void put32(bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

inline void chunk(bytes& out, const char* id, const bytes& data) {
    out.insert(out.end(), id, id + 4);
    const std::size_t at = out.size();
    out.resize(at + 4);
    put32(out, at, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// A WOZ file (version 1 or 2) of 5.25" tracks (`sides` 0) or of 3.5"
// tracks on one or two sides. The map points every quarter track next to
// a 5.25" track at it, as imaging tools do.
inline bytes woz(int version, const std::vector<track>& tracks, unsigned sides = 0) {
    const bool flat = sides == 0;
    bytes info(60, 0);
    info[0] = static_cast<unsigned char>(version == 1 ? 1 : 2);
    info[1] = flat ? 1 : 2;
    const std::string creator = "bivert tests";
    std::memset(info.data() + 5, ' ', 32);
    std::memcpy(info.data() + 5, creator.data(), creator.size());
    if (version == 2) {
        info[37] = static_cast<unsigned char>(flat ? 1 : sides);
        info[39] = flat ? 32 : 16;
    }
    bytes tmap(160, 0xFF);
    for (unsigned i = 0; i < tracks.size(); ++i) {
        if (!flat) {
            const unsigned t = i / sides, s = i % sides;
            tmap[t * 2 + s] = static_cast<unsigned char>(i);
            continue;
        }
        tmap[i * 4] = static_cast<unsigned char>(i);
        if (i > 0) tmap[i * 4 - 1] = static_cast<unsigned char>(i);
        tmap[i * 4 + 1] = static_cast<unsigned char>(i);
    }
    bytes trks;
    if (version == 1) {
        for (const track& t : tracks) {
            std::size_t bits = 0;
            bytes b = bit_stream(t, bits);
            b.resize(6656, 0);
            put16(b, 6646, static_cast<unsigned>((bits + 7) / 8));
            put16(b, 6648, static_cast<unsigned>(bits));
            put16(b, 6650, 0xFFFF);
            trks.insert(trks.end(), b.begin(), b.end());
        }
    } else {
        trks.assign(160 * 8, 0);
        bytes data;
        unsigned block = 3, largest = 0; // the first block after the chunks' headers
        for (unsigned i = 0; i < tracks.size(); ++i) {
            std::size_t bits = 0;
            bytes b = bit_stream(tracks[i], bits);
            b.resize((b.size() + 511) / 512 * 512, 0);
            const unsigned blocks = static_cast<unsigned>(b.size() / 512);
            put16(trks, i * 8, block);
            put16(trks, i * 8 + 2, blocks);
            put32(trks, i * 8 + 4, static_cast<std::uint32_t>(bits));
            block += blocks;
            largest = std::max(largest, blocks);
            data.insert(data.end(), b.begin(), b.end());
        }
        put16(info, 44, largest);
        trks.insert(trks.end(), data.begin(), data.end());
    }
    bytes out = {'W',  'O',  'Z',  static_cast<unsigned char>('0' + version),
                 0xFF, 0x0A, 0x0D, 0x0A,
                 0,    0,    0,    0};
    chunk(out, "INFO", info);
    chunk(out, "TMAP", tmap);
    chunk(out, "TRKS", trks);
    put32(
        out, 8,
        static_cast<std::uint32_t>(crc32(0L, out.data() + 12, static_cast<uInt>(out.size() - 12))));
    return out;
}

} // namespace track_encoder
