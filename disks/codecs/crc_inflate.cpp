// SPDX-License-Identifier: MIT
// The CRC-16 of ShrinkIt's headers and threads, and zlib's deflate as
// ShrinkIt archives made on other systems hold it.
#include <zlib.h>

#include <array>

#include "disks/codecs/unpack.h"

namespace disk::unpack {

namespace {

constexpr std::array<std::uint16_t, 256> Crc_table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i << 8;
        for (int b = 0; b < 8; ++b)
            c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
        t[i] = static_cast<std::uint16_t>(c);
    }
    return t;
}();

} // namespace

std::uint16_t crc16(std::uint16_t crc, const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        crc = static_cast<std::uint16_t>(Crc_table[(crc >> 8 ^ p[i]) & 0xFF] ^ crc << 8);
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
