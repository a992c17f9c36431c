// SPDX-License-Identifier: MIT
// WordPerfect 4.2 documents: no prefix, text and codes from the first byte
// to the last. Bytes $20-$7E are characters, $80-$BF codes of one byte, and
// $C0-$FE codes of several, each closed by its own byte again: of a fixed
// length for most, up to the next such byte for the rest. $FF never occurs.
#pragma once

#include <array>
#include <cstdint>

namespace wp42 {

// A document saved with a password begins with these four bytes.
constexpr std::array<unsigned char, 4> Locked{0xFE, 0xFF, 0x61, 0x61};

constexpr unsigned char Never = 0xFF;

// Control bytes of the text.
constexpr unsigned char Tab = 0x09;
constexpr unsigned char Hard_return = 0x0A;
constexpr unsigned char Soft_page = 0x0B;
constexpr unsigned char Hard_page = 0x0C;
constexpr unsigned char Soft_return = 0x0D;

// Codes of one byte.
constexpr unsigned char Justify_on = 0x81, Justify_off = 0x82;
constexpr unsigned char Hard_return_soft_page = 0x8C;
constexpr unsigned char Underline_on = 0x94, Underline_off = 0x95;
constexpr unsigned char Bold_off = 0x9C, Bold_on = 0x9D;
constexpr unsigned char Hard_space = 0xA0;
constexpr unsigned char Hard_hyphen_first = 0xA9, Hard_hyphen_last = 0xAB;
// Raise or lower the one character after it.
constexpr unsigned char Superscript = 0xBC, Subscript = 0xBD;

// Codes of several bytes, from $C0: their length, gates included; 0 for
// those that run to their closing byte. From the format's own table.
constexpr unsigned char First_group = 0xC0;
constexpr std::array<std::uint8_t, 63> Group_length{
    6, 4,   3, 5,   5, 6,  4,  6, 8, 42, 3, 6,  4, 3,  4,  3,  // $C0
    6, 0,   0, 4,   4, 4,  6,  0, 4, 4,  4, 4,  0, 24, 4,  0,  // $D0
    4, 3,   0, 150, 6, 23, 11, 3, 3, 0,  0, 32, 4, 0,  44, 18, // $E0
    6, 106, 0, 100, 4, 0,  5,  0, 0, 0,  0, 0,  0, 0,  0,      // $F0-$FE
};
constexpr unsigned char Centre = 0xC3;             // centre what follows, up to $83
constexpr unsigned char Flush_right = 0xC4;        // align or flush right, up to $84
constexpr unsigned char Indent = 0xCC;             // a temporary left margin
constexpr unsigned char Indent_both = 0xE0;        // temporary margins on both sides
constexpr unsigned char Extended_character = 0xE1; // the code, one PC character, the code

} // namespace wp42
