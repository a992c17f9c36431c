// SPDX-License-Identifier: MIT
// Little-endian words and IEEE-754 doubles in byte buffers, as both
// AppleWorks (SANE doubles are the same bytes) and Lotus files store them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace le {

inline unsigned word(const unsigned char* p) {
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}
inline int signed_word(const unsigned char* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(word(p)));
}
inline void put_word(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8 & 0xFF);
}
// A double is one move where the machine is little-endian too (the byte
// loop is not made one by the compiler).
inline double number(const unsigned char* p) {
    std::uint64_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, p, sizeof bits);
    } else {
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | p[i];
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline void put_number(unsigned char* p, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &bits, sizeof bits);
        return;
    }
    for (int i = 0; i < 8; ++i, bits >>= 8)
        p[i] = static_cast<unsigned char>(bits & 0xFF);
}

} // namespace le
