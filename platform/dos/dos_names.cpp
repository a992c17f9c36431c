// SPDX-License-Identifier: MIT
// 8.3 names over host names: which host names DOS can show as they are,
// names for new files, wildcard matching and the packed DOS date and time.
// The "~N" aliases of the other host names are in dos_aliases.cpp.
#include <array>
#include <cstring>
#include <string_view>

#include "common/ascii.h"
#include "platform/dos/dos_internal.h"

namespace dos::detail {

namespace {

// Characters of a new name that DOS refuses. Space is refused too: a name
// with a blank could never be shown as it was typed.
bool is_forbidden_new(unsigned char c) {
    // The range tests run first because strchr also finds the terminating zero of its string.
    // Bytes from 0x7F up are refused, so a new name is plain ASCII.
    return c < 0x20 || c >= 0x7F || std::strchr("\"*+,/:;<=>?[\\]| ", c) != nullptr;
}

// Built at compile time, with letters of both cases. Over printable ASCII this set and
// is_forbidden_new are complements, except that '.' is in neither; keep them so, or make_new_name
// could produce names that is_valid_83 rejects.
constexpr std::array<bool, 256> dos_chars = [] {
    std::array<bool, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>(c - 'A' + 'a')] = true;
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = true;
    for (const char c : std::string_view("!#$%&'()-@^_`{}~"))
        t[static_cast<unsigned char>(c)] = true;
    return t;
}();

} // namespace

bool is_dos_char(unsigned char c) {
    return dos_chars[c];
}

bool ci_equal::operator()(std::string_view a, std::string_view b) const noexcept {
    return ascii::same_letters(a, b);
}

bool is_valid_83(std::string_view host) {
    const std::size_t dot = host.find('.');
    const std::string_view base = host.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : host.substr(dot + 1);
    // A leading dot leaves the base empty, so ".X" fails here.
    if (base.empty() || base.size() > 8) return false;
    // A dot must be followed by something: "A." is refused.
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
    for (char c : base)
        if (!is_dos_char(static_cast<unsigned char>(c))) return false;
    // This also catches a second dot: "A.B.C" has the extension "B.C", short enough, but '.' is
    // not in the table.
    for (char c : ext)
        if (!is_dos_char(static_cast<unsigned char>(c))) return false;
    return true;
}

bool make_new_name(std::string_view given, std::string& out) {
    // The whole name is checked before the cut, so a forbidden character fails it even where the
    // cut would have dropped it.
    for (char c : given)
        if (is_forbidden_new(static_cast<unsigned char>(c))) return false;
    const std::size_t dot = given.find('.');
    std::string_view base = given.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : given.substr(dot + 1);
    // `out` is still untouched on every failure.
    if (base.empty() || ext.find('.') != std::string_view::npos) return false;
    // "longletter.text" becomes "longlett.tex"; "A." becomes "A", as an empty extension adds no
    // dot.
    out.assign(base.substr(0, 8));
    if (!ext.empty()) {
        out += '.';
        out.append(ext.substr(0, 3));
    }
    return true;
}

void to_fcb(std::string_view name, char fcb[11]) {
    std::memset(fcb, ' ', 11);
    // Split at the dot like other names, "." would come out all blanks.
    if (name == "." || name == "..") {
        std::memcpy(fcb, name.data(), name.size());
        return;
    }
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    for (std::size_t i = 0; i < base.size() && i < 8; ++i)
        fcb[i] = ascii::upper(base[i]);
    for (std::size_t i = 0; i < ext.size() && i < 3; ++i)
        fcb[8 + i] = ascii::upper(ext[i]);
}

// The view points into `out` and has no terminating zero. At most 8 + 1 + 3 = 12 characters are
// written.
std::string_view fcb_name(const char fcb[11], char (&out)[13]) {
    std::size_t n = 0;
    for (int i = 0; i < 8 && fcb[i] != ' '; ++i)
        out[n++] = fcb[i];
    if (fcb[8] != ' ') {
        out[n++] = '.';
        for (int i = 8; i < 11 && fcb[i] != ' '; ++i)
            out[n++] = fcb[i];
    }
    return {out, n};
}

void pattern_to_fcb(std::string_view pattern, char fcb[11]) {
    std::memset(fcb, ' ', 11);
    const std::size_t dot = pattern.find('.');
    const std::string_view base = pattern.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
    // A '*' fills the rest of its part with '?'; what follows it is ignored.
    auto fill = [](std::string_view part, char* out, std::size_t width) {
        for (std::size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                std::memset(out + i, '?', width - i);
                return;
            }
            out[i] = ascii::upper(part[i]);
        }
    };
    fill(base, fcb, 8);
    // The parts are filled apart, so "*" without a dot leaves the extension blank and matches only
    // names that have none.
    fill(ext, fcb + 8, 3);
}

bool fcb_match(const char pattern[11], const char name[11]) {
    // A '?' matches the padding blank too, so "A?.TXT" finds "A.TXT". Letters are compared
    // exactly, which works because to_fcb and pattern_to_fcb both store upper case.
    for (int i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

bool has_wildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

void pack_time(std::time_t t, unsigned short& date, unsigned short& time) {
    constexpr unsigned short first_date = (0 << 9) | (1 << 5) | 1;    // 1980-01-01
    constexpr unsigned short last_date = (127 << 9) | (12 << 5) | 31; // 2107-12-31
    constexpr unsigned short last_time = (23 << 11) | (59 << 5) | 29; // 23:59:58
    std::tm tm{};
    // This fails when the year does not fit in tm_year; the sign of `t` then tells which end of
    // the range to use.
    if (!localtime_r(&t, &tm)) {
        date = t < 0 ? first_date : last_date;
        time = t < 0 ? 0 : last_time;
        return;
    }
    const int year = tm.tm_year + 1900;
    // Years outside 1980 to 2107 do not fit the seven-bit year field and would wrap, so they are
    // held at the nearest end.
    if (year < 1980) {
        date = first_date;
        time = 0;
    } else if (year > 2107) {
        date = last_date;
        time = last_time;
    } else {
        // 1991-03-05 packs as 11 << 9 | 3 << 5 | 5 = 5733; tm_mon counts from 0, hence the + 1.
        date = static_cast<unsigned short>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
        // Seconds are halved to fit five bits, so odd ones round down: 14:30:07 is stored as
        // 14:30:06.
        time = static_cast<unsigned short>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    }
}

} // namespace dos::detail
