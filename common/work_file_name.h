// SPDX-License-Identifier: MIT
// The name of a converter's named work file, ".NAME.XXXXXX" beside its
// target NAME (XXXXXX six random letters and digits), NAME cut short beside
// a very long target. The converters make it; the shell, which removes
// what a converter it stopped left behind, recognises it by the same rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace work_file {

constexpr std::size_t Name_max = 255;              // bytes in one file name
constexpr std::size_t Random_len = 6;              // the XXXXXX
constexpr std::size_t Suffix_len = 1 + Random_len; // "." and the random characters

// How much of `base` the name keeps: all of it, or the start that fits in
// one file name, cut at a character boundary (UTF-8).
constexpr std::size_t kept_length(std::string_view base) {
    std::size_t keep = base.size();
    if (keep > Name_max - 1 - Suffix_len) {
        keep = Name_max - 1 - Suffix_len;
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return keep;
}

// The name with its random part still "XXXXXX".
inline std::string pattern_for(std::string_view base) {
    std::string name = ".";
    name += base.substr(0, kept_length(base));
    name += ".XXXXXX";
    return name;
}

// True when `name` is a work file's name for the target named `base`.
constexpr bool is_work_file_of(std::string_view name, std::string_view base) {
    const std::size_t keep = kept_length(base);
    return name.size() == 1 + keep + Suffix_len && name[0] == '.' &&
           name.substr(1, keep) == base.substr(0, keep) && name[1 + keep] == '.';
}

} // namespace work_file
