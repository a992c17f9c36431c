// SPDX-License-Identifier: MIT
// Reading sectors out of floppy nibbles: the bit cell reader, the 4-and-4
// and 6-and-2 fields of 5.25" disks and the 3.5" sector format.
#include "disks/containers/gcr.h"

#include <algorithm>

namespace disk::gcr {

namespace {

// Nibbles allowed between an address field and the data field after it;
// further away, the data field belongs to no sector we know.
constexpr std::size_t Data_gap = 64;
constexpr std::size_t Data_nibbles_525 = 343;        // 342 values and the checksum
constexpr std::size_t Data_nibbles_35 = 1 + 699 + 4; // sector, values, checksums
constexpr std::size_t Tagged_bytes_35 = 524;

// The 6-bit value of each disk byte, -1 for bytes that are none.
constexpr std::array<signed char, 256> Values = [] {
    std::array<signed char, 256> v{};
    v.fill(-1);
    for (int i = 0; i < 64; ++i)
        v[Disk_bytes[i]] = static_cast<signed char>(i);
    return v;
}();

bool marks(const std::vector<unsigned char>& n, std::size_t at, unsigned char third) {
    return at + 3 <= n.size() && n[at] == 0xD5 && n[at + 1] == 0xAA && n[at + 2] == third;
}

// Where the data field after an address field ending at `from` starts
// (after its marks), or 0 when none follows close enough.
std::size_t data_field(const std::vector<unsigned char>& n, std::size_t from, std::size_t length) {
    const std::size_t last = std::min(n.size(), from + Data_gap);
    for (std::size_t at = from; at + 3 <= last; ++at) {
        if (marks(n, at, 0x96)) return 0; // the next sector's address came first
        if (marks(n, at, 0xAD)) return at + 3 + length <= n.size() ? at + 3 : 0;
    }
    return 0;
}

unsigned odd_even(const unsigned char* p) {
    return ((p[0] << 1) | 1) & p[1] & 0xFF;
}

// 86 values of two bits each (the low bits of bytes i, i+86 and i+172,
// each pair reversed), then the top six bits of the 256 bytes; each value
// on disk is the XOR of it and the one before, the last followed by itself.
bool data_525(const unsigned char* p, sector_525& out) {
    std::array<unsigned char, 342> v;
    unsigned running = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        const int x = Values[p[k]];
        if (x < 0) return false;
        running ^= static_cast<unsigned>(x);
        v[k] = static_cast<unsigned char>(running);
    }
    if (Values[p[342]] != static_cast<int>(running)) return false;
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned two = v[i % 86] >> (2 * (i / 86)) & 3;
        out[i] = static_cast<unsigned char>(v[86 + i] << 2 | (two & 1) << 1 | two >> 1);
    }
    return true;
}

// 524 bytes in groups of three (the last of two): a nibble of their top
// two bits, then their low six bits each, every byte mixed with one of
// three running sums; the sums follow in four nibbles of the same form.
bool data_35(const unsigned char* p, block_35& out) {
    std::array<unsigned char, Tagged_bytes_35> data;
    unsigned c1 = 0, c2 = 0, c3 = 0;
    std::size_t k = 0, i = 0;
    auto value = [&](int& bad) {
        const int x = Values[p[k++]];
        bad |= x < 0;
        return static_cast<unsigned>(x) & 0x3F;
    };
    int bad = 0;
    while (i < data.size()) {
        const unsigned top = value(bad), w1 = value(bad), w2 = value(bad);
        const bool third = i + 2 < data.size();
        const unsigned w3 = third ? value(bad) : 0;
        c1 = (c1 & 0xFF) << 1;
        if (c1 & 0x100) c1 |= 1;
        unsigned b = (w1 | (top << 2 & 0xC0)) ^ (c1 & 0xFF);
        c3 += b;
        if (c1 & 0x100) {
            ++c3;
            c1 &= 0xFF;
        }
        data[i++] = static_cast<unsigned char>(b);
        b = (w2 | (top << 4 & 0xC0)) ^ (c3 & 0xFF);
        c2 += b;
        if (c3 > 0xFF) {
            ++c2;
            c3 &= 0xFF;
        }
        data[i++] = static_cast<unsigned char>(b);
        if (!third) break;
        b = (w3 | (top << 6 & 0xC0)) ^ (c2 & 0xFF);
        c1 += b;
        if (c2 > 0xFF) {
            ++c1;
            c2 &= 0xFF;
        }
        data[i++] = static_cast<unsigned char>(b);
    }
    const unsigned top = value(bad), s3 = value(bad), s2 = value(bad), s1 = value(bad);
    if (bad) return false;
    if ((s3 | (top << 2 & 0xC0)) != (c3 & 0xFF) || (s2 | (top << 4 & 0xC0)) != (c2 & 0xFF) ||
        (s1 | (top << 6 & 0xC0)) != (c1 & 0xFF))
        return false;
    std::copy(data.begin() + 12, data.end(), out.begin());
    return true;
}

} // namespace

std::vector<unsigned char> nibbles_from_bits(const unsigned char* bits, std::size_t bit_count) {
    std::vector<unsigned char> out;
    out.reserve(bit_count / 4 + 1);
    unsigned reg = 0;
    for (std::size_t k = 0; k < 2 * bit_count; ++k) {
        const std::size_t b = k < bit_count ? k : k - bit_count;
        const unsigned bit = bits[b >> 3] >> (7 - (b & 7)) & 1;
        if (reg == 0 && bit == 0) continue;
        reg = (reg << 1 | bit) & 0xFF;
        if (reg & 0x80) {
            out.push_back(static_cast<unsigned char>(reg));
            reg = 0;
        }
    }
    return out;
}

std::vector<unsigned char> nibbles_twice(const unsigned char* track, std::size_t n) {
    std::vector<unsigned char> out(track, track + n);
    out.insert(out.end(), track, track + n);
    return out;
}

unsigned decode_525(const std::vector<unsigned char>& n, unsigned track,
                    std::array<sector_525, Sectors_525>& out) {
    unsigned found = 0;
    for (std::size_t i = 0; i + 11 <= n.size(); ++i) {
        if (!marks(n, i, 0x96)) continue;
        const unsigned volume = odd_even(&n[i + 3]), trk = odd_even(&n[i + 5]),
                       sec = odd_even(&n[i + 7]), sum = odd_even(&n[i + 9]);
        if ((volume ^ trk ^ sec) != sum || trk != track || sec >= Sectors_525) continue;
        if (found & 1u << sec) continue;
        const std::size_t d = data_field(n, i + 11, Data_nibbles_525);
        if (d != 0 && data_525(&n[d], out[sec])) found |= 1u << sec;
    }
    return found;
}

unsigned decode_35(const std::vector<unsigned char>& n, unsigned track, unsigned side,
                   unsigned sectors, std::array<block_35, Max_sectors_35>& out) {
    unsigned found = 0;
    sectors = std::min<unsigned>(sectors, Max_sectors_35);
    for (std::size_t i = 0; i + 8 <= n.size(); ++i) {
        if (!marks(n, i, 0x96)) continue;
        int v[5];
        bool valid = true;
        for (int f = 0; f < 5; ++f)
            valid &= (v[f] = Values[n[i + 3 + f]]) >= 0;
        if (!valid || (v[0] ^ v[1] ^ v[2] ^ v[3]) != v[4]) continue;
        const unsigned trk = static_cast<unsigned>(v[0] | (v[2] & 1) << 6);
        const unsigned sec = static_cast<unsigned>(v[1]);
        const unsigned sd = (v[2] & 0x20) ? 1 : 0;
        if (trk != track || sd != side || sec >= sectors || (found & 1u << sec)) continue;
        const std::size_t d = data_field(n, i + 8, Data_nibbles_35);
        if (d == 0 || Values[n[d]] != static_cast<int>(sec)) continue;
        if (data_35(&n[d + 1], out[sec])) found |= 1u << sec;
    }
    return found;
}

} // namespace disk::gcr
