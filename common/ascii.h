// SPDX-License-Identifier: MIT
// Letter case as DOS has it: only the ASCII letters a-z and A-Z have a case,
// and every other byte (a character of another set, a digit, a sign) is
// itself. Names, drive letters and hot keys all compare by this rule.
#pragma once

#include <string>
#include <string_view>

namespace ascii {

constexpr bool is_lower(int c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool is_upper(int c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool is_letter(int c) {
    return is_lower(c) || is_upper(c);
}

constexpr char upper(char c) {
    return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr int upper(int c) {
    return is_lower(c) ? c - 'a' + 'A' : c;
}
constexpr char lower(char c) {
    return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = upper(c);
    return out;
}

// True when the two are the same but for the case of ASCII letters.
constexpr bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

} // namespace ascii
