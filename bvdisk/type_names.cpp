// SPDX-License-Identifier: MIT
#include "bvdisk/type_names.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/ascii.h"

namespace bvdisk {

namespace {

// Translates file type numbers to names and back, and sorts ProDOS types into the data kinds that
// have converters. Lookups scan the tables from the front, so row order is free, but the array
// size must equal the number of rows: a spare row would hold a null name, which the comparisons
// cannot take.
constexpr std::array<std::pair<unsigned, const char*>, 31> Prodos_types{{
    {0x00, "NON"}, {0x01, "BAD"}, {0x02, "PCD"}, {0x03, "PTX"}, {0x04, "TXT"}, {0x05, "PDA"},
    {0x06, "BIN"}, {0x08, "FOT"}, {0x0F, "DIR"}, {0x19, "ADB"}, {0x1A, "AWP"}, {0x1B, "ASP"},
    {0x2A, "8SC"}, {0xB0, "SRC"}, {0xB3, "S16"}, {0xC0, "PNT"}, {0xC1, "PIC"}, {0xE0, "LBR"},
    {0xEF, "PAS"}, {0xF0, "CMD"}, {0xF1, "OVL"}, {0xF9, "OS "}, {0xFA, "INT"}, {0xFB, "IVR"},
    {0xFC, "BAS"}, {0xFD, "VAR"}, {0xFE, "REL"}, {0xFF, "SYS"}, {0xB5, "EXE"}, {0xC8, "FNT"},
    {0xD5, "MUS"},
}};

constexpr std::array<std::pair<unsigned, const char*>, 8> Dos33_types{{
    {0x00, "T"},
    {0x01, "I"},
    {0x02, "A"},
    {0x04, "B"},
    {0x08, "S"},
    {0x10, "R"},
    {0x20, "a"},
    {0x40, "b"},
}};

} // namespace

std::string prodos_type_name(unsigned file_type) {
    for (auto [t, n] : Prodos_types)
        if (t == file_type) return n;
    char buf[8];
    // Masked to a byte, the text is three characters long, such as "$E3", and fits the buffer.
    std::snprintf(buf, sizeof buf, "$%02X", file_type & 0xFF);
    return buf;
}

std::string dos33_type_name(unsigned dos_type) {
    for (auto [t, n] : Dos33_types)
        if (t == dos_type) return n;
    // The whole byte has to match a row, so $05, with two bits set, ends here.
    return "?";
}

std::optional<unsigned> parse_type(std::string_view text, unsigned limit) {
    if (text.empty()) return std::nullopt;
    const std::string upper = ascii::upper(text);
    // Names are tried only when the limit is a byte or less.
    for (auto [t, n] : Prodos_types)
        if (limit <= 0xFF && upper == n) return t;
    std::string digits(text);
    int base = 10;
    if (digits[0] == '$') {
        digits.erase(0, 1);
        base = 16;
    } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.erase(0, 2);
        base = 16;
    }
    if (digits.empty()) return std::nullopt;
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, base);
    // Trailing characters and values over the limit are refused: with limit 0xFF, "26k" and "$100"
    // both give nothing.
    if (*end != '\0' || v > limit) return std::nullopt;
    return static_cast<unsigned>(v);
}

data_kind kind_of_type(unsigned file_type) {
    switch (file_type) {
    case 0x1A:
        return data_kind::awp;
    case 0x19:
        return data_kind::adb;
    case 0x1B:
        return data_kind::asp;
    // This is the plain TXT type, so every text file in a volume counts as gwp.
    case 0x04:
        return data_kind::gwp;
    default:
        return data_kind::none;
    }
}

const char* kind_name(data_kind k) {
    // No default label, so a compiler can warn when a new kind is left out.
    switch (k) {
    case data_kind::awp:
        return "awp";
    case data_kind::adb:
        return "adb";
    case data_kind::asp:
        return "asp";
    case data_kind::gwp:
        return "gwp";
    case data_kind::none:
        break;
    }
    return "other";
}

} // namespace bvdisk
