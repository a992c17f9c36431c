// SPDX-License-Identifier: MIT
// Reading sectors out of floppy nibbles: the bit cell reader, the 4-and-4,
// 6-and-2 and 5-and-3 fields of 5.25" disks and the 3.5" sector format.
#include "disks/containers/gcr.h"

#include <algorithm>

namespace disk::gcr {

namespace {

// Nibbles allowed between an address field and the data field after it;
// further away, the data field belongs to no sector we know.
constexpr std::size_t Data_gap = 64;
constexpr std::size_t Data_nibbles_525 = 343;        // 342 values and the checksum
constexpr std::size_t Data_nibbles_53 = 411;         // 410 values and the checksum
constexpr std::size_t Data_nibbles_35 = 1 + 699 + 4; // sector, values, checksums
constexpr std::size_t Tagged_bytes_35 = 524;

// The value of each disk byte in a table of them, -1 for bytes that are none.
template <std::size_t N>
constexpr std::array<signed char, 256> values_of(const std::array<unsigned char, N>& bytes) {
    std::array<signed char, 256> v{};
    v.fill(-1);
    for (std::size_t i = 0; i < N; ++i)
        v[bytes[i]] = static_cast<signed char>(i);
    return v;
}
constexpr std::array<signed char, 256> Values = values_of(Disk_bytes);       // 6 bits
constexpr std::array<signed char, 256> Values_53 = values_of(Disk_bytes_53); // 5 bits

bool marks(const std::vector<unsigned char>& n, std::size_t at, unsigned char third) {
    return at + 3 <= n.size() && n[at] == 0xD5 && n[at + 1] == 0xAA && n[at + 2] == third;
}

// Where the data field after an address field ending at `from` starts
// (after its marks), or 0 when none follows close enough. `address` is
// the last mark of an address field.
std::size_t data_field(const std::vector<unsigned char>& n, std::size_t from, std::size_t length,
                       unsigned char address = 0x96) {
    const std::size_t last = std::min(n.size(), from + Data_gap);
    for (std::size_t at = from; at + 3 <= last; ++at) {
        if (marks(n, at, address)) return 0; // the next sector's address came first
        if (marks(n, at, 0xAD)) return at + 3 + length <= n.size() ? at + 3 : 0;
    }
    return 0;
}

unsigned odd_even(const unsigned char* p) {
    return ((p[0] << 1) | 1) & p[1] & 0xFF;
}

// The values of a 5.25" data field, through the table of its disk bytes:
// each value on disk is the XOR of it and the one before, the last
// followed by itself. False when a byte stands for no value or the last
// disagrees.
template <std::size_t N>
bool field_values(const unsigned char* p, const std::array<signed char, 256>& table,
                  std::array<unsigned char, N>& v) {
    unsigned running = 0;
    for (std::size_t k = 0; k < N; ++k) {
        const int x = table[p[k]];
        if (x < 0) return false;
        running ^= static_cast<unsigned>(x);
        v[k] = static_cast<unsigned char>(running);
    }
    return table[p[N]] == static_cast<int>(running);
}

// 86 values of two bits each (the low bits of bytes i, i+86 and i+172,
// each pair reversed), then the top six bits of the 256 bytes.
bool data_525(const unsigned char* p, sector_525& out) {
    std::array<unsigned char, 342> v;
    if (!field_values(p, Values, v)) return false;
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned two = v[i % 86] >> (2 * (i / 86)) & 3;
        out[i] = static_cast<unsigned char>(v[86 + i] << 2 | (two & 1) << 1 | two >> 1);
    }
    return true;
}

// 154 values of three bits each, in the low bits of five-bit values, and
// then the top five bits of the 256 bytes. Bytes go five at a time, the
// first five to group 50, the next to 49, ...: the top bits of byte k of a
// group g are value g + 51k of the 256; the low three bits of bytes 0, 1
// and 2 are the upper three bits of the three-bit values g, g + 51 and
// g + 102, whose two low bits hold those of bytes 3 and 4, bit by bit (bit
// 2 of both in the first, bit 1 in the second, bit 0 in the third). The
// last byte's low bits are the 154th value. The three-bit values are
// stored last to first.
bool data_53(const unsigned char* p, sector_525& out) {
    std::array<unsigned char, 410> v;
    if (!field_values(p, Values_53, v)) return false;
    auto three = [&](unsigned i) { return v[153 - i]; };
    const unsigned char* top = v.data() + 154;
    for (unsigned g = 0; g < 51; ++g) {
        const unsigned c = 50 - g;
        const unsigned t0 = three(c), t1 = three(c + 51), t2 = three(c + 102);
        unsigned char* b = out.data() + 5 * g;
        b[0] = static_cast<unsigned char>(top[c] << 3 | t0 >> 2);
        b[1] = static_cast<unsigned char>(top[c + 51] << 3 | t1 >> 2);
        b[2] = static_cast<unsigned char>(top[c + 102] << 3 | t2 >> 2);
        b[3] = static_cast<unsigned char>(top[c + 153] << 3 | (t0 & 2) << 1 | (t1 & 2) |
                                          (t2 & 2) >> 1);
        b[4] = static_cast<unsigned char>(top[c + 204] << 3 | (t0 & 1) << 2 | (t1 & 1) << 1 |
                                          (t2 & 1));
    }
    out[255] = static_cast<unsigned char>(top[255] << 3 | (three(153) & 7));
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

namespace {

// The sectors of a 5.25" track whose address fields end their marks with
// `address`, each data field of `nibbles` decoded by `data`.
template <std::size_t Sectors>
unsigned fields_525(const std::vector<unsigned char>& n, unsigned track, unsigned char address,
                    std::size_t nibbles, bool (*data)(const unsigned char*, sector_525&),
                    std::array<sector_525, Sectors>& out) {
    unsigned found = 0;
    for (std::size_t i = 0; i + 11 <= n.size(); ++i) {
        if (!marks(n, i, address)) continue;
        const unsigned volume = odd_even(&n[i + 3]), trk = odd_even(&n[i + 5]),
                       sec = odd_even(&n[i + 7]), sum = odd_even(&n[i + 9]);
        if ((volume ^ trk ^ sec) != sum || trk != track || sec >= Sectors) continue;
        if (found & 1u << sec) continue;
        const std::size_t d = data_field(n, i + 11, nibbles, address);
        if (d != 0 && data(&n[d], out[sec])) found |= 1u << sec;
    }
    return found;
}

} // namespace

unsigned decode_525(const std::vector<unsigned char>& n, unsigned track,
                    std::array<sector_525, Sectors_525>& out) {
    return fields_525(n, track, 0x96, Data_nibbles_525, data_525, out);
}

unsigned decode_525_13(const std::vector<unsigned char>& n, unsigned track,
                       std::array<sector_525, Sectors_13>& out) {
    return fields_525(n, track, 0xB5, Data_nibbles_53, data_53, out);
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
