// SPDX-License-Identifier: MIT
// The CRC-16 of ShrinkIt's headers and threads, and zlib's deflate as
// ShrinkIt archives made on other systems hold it.
#include <zlib.h>

#include <array>

#include "disks/codecs/unpack.h"

namespace disk::unpack {

namespace {

// Slicing by eight: Crc_tables[k][b] is the CRC of byte b followed by k
// zero bytes, so eight bytes are folded in with eight lookups that do not
// wait on each other.
using crc_table = std::array<std::uint16_t, 256>;
constexpr std::array<crc_table, 8> Crc_tables = [] {
    std::array<crc_table, 8> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i << 8;
        for (int b = 0; b < 8; ++b)
            c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
        t[0][i] = static_cast<std::uint16_t>(c);
    }
    for (std::size_t k = 1; k < t.size(); ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned prev = t[k - 1][i];
            t[k][i] = static_cast<std::uint16_t>(prev << 8 ^ t[0][prev >> 8]);
        }
    return t;
}();

} // namespace

std::uint16_t crc16(std::uint16_t crc, const unsigned char* p, std::size_t n) {
    const auto& t = Crc_tables;
    for (; n >= 8; n -= 8, p += 8)
        crc = static_cast<std::uint16_t>(t[7][(crc >> 8 ^ p[0]) & 0xFF] ^
                                         t[6][(crc ^ p[1]) & 0xFF] ^ t[5][p[2]] ^ t[4][p[3]] ^
                                         t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    for (; n > 0; --n, ++p)
        crc = static_cast<std::uint16_t>(t[0][(crc >> 8 ^ *p) & 0xFF] ^ crc << 8);
    return crc;
}

bool inflate(std::span<const unsigned char> in, std::size_t size, const sink_fn& sink) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    std::array<unsigned char, 1 << 15> chunk;
    std::size_t left = size;
    bool ok = true;
    for (;;) {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        const int r = ::inflate(&z, Z_NO_FLUSH);
        const std::size_t got = chunk.size() - z.avail_out;
        if (got > left || (got > 0 && !sink(chunk.data(), got))) {
            ok = false;
            break;
        }
        left -= got;
        if (r == Z_STREAM_END) {
            ok = left == 0;
            break;
        }
        if (r != Z_OK || (got == 0 && z.avail_in == 0)) {
            ok = false;
            break;
        }
    }
    inflateEnd(&z);
    return ok;
}

} // namespace disk::unpack
