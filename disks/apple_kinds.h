// SPDX-License-Identifier: MIT
// The Apple ][ data files Bivert converts, by the extension a panel gives
// them and their ProDOS file type: the AppleWorks word processor ($1A),
// data base ($19) and spreadsheet ($1B) files, and plain text ($04 TXT,
// DOS 3.3's T), which the panels call the generic word processor's.
#pragma once

#include <array>
#include <string_view>

namespace disk {

struct apple_kind {
    std::string_view extension; // upper case, no period
    unsigned char file_type;
};

constexpr std::array<apple_kind, 4> Apple_kinds = {
    {{"AWP", 0x1A}, {"ADB", 0x19}, {"ASP", 0x1B}, {"GWP", 0x04}}};

// The panel extension of a file type; empty for any other type.
constexpr std::string_view extension_of_type(unsigned file_type) {
    for (const apple_kind& k : Apple_kinds)
        if (k.file_type == file_type) return k.extension;
    return {};
}

// The file type an extension (upper case, no period) stands for; -1 for none.
constexpr int type_of_extension(std::string_view extension) {
    for (const apple_kind& k : Apple_kinds)
        if (k.extension == extension) return k.file_type;
    return -1;
}

constexpr bool is_appleworks_type(unsigned file_type) {
    return file_type == 0x19 || file_type == 0x1A || file_type == 0x1B;
}

} // namespace disk
