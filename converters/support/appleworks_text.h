// SPDX-License-Identifier: MIT
// AppleWorks characters and coded values shared by the converters: the
// character set of AppleWorks 5 (inverse and MouseText), the data base's
// coded dates and times, and UTF-8 sequences met in files from the PC side.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace conv {

// What stands in for a MouseText glyph, and for a character plain 7-bit text
// cannot hold.
constexpr unsigned char Mousetext_stand_in = '*';
constexpr unsigned char Text_stand_in = '?';

namespace detail {
// Every AppleWorks byte as plain ASCII, looked up rather than worked out
// byte by byte in files of any size.
constexpr std::array<unsigned char, 256> Ascii_of = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        unsigned plain = Mousetext_stand_in; // MouseText glyphs; $7F and $FF have none of their own
        if (c >= 0x20 && c <= 0x7E)
            plain = c;
        else if (c < 0x20)
            plain = 0; // formatting, date, time, page number
        else if (c >= 0x80 && c <= 0x9F)
            plain = c - 0x40; // inverse upper case and @[\]^_
        else if (c >= 0xA0 && c <= 0xBF)
            plain = c - 0x80; // inverse blank, symbols, digits
        else if (c >= 0xE0 && c <= 0xFE)
            plain = c - 0x80; // inverse lower case
        t[c] = static_cast<unsigned char>(plain);
    }
    return t;
}();
} // namespace detail

// One AppleWorks byte as plain ASCII ($20-$7E); 0 for a code that shows
// nothing (formatting). Inverse characters become plain ones, MouseText
// glyphs Mousetext_stand_in.
constexpr unsigned char appleworks_to_ascii(unsigned char c) {
    return detail::Ascii_of[c];
}

// The continuation bytes a UTF-8 lead byte announces; 0 if it is none.
constexpr unsigned utf8_continuations(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

// Appends `text` to `out` in 7-bit printable ASCII, each other character
// (a UTF-8 sequence counts as one) as '?'; returns how many were replaced.
std::size_t append_seven_bit(std::string_view text, std::string& out);

// A data base date. Year 0 means the file does not know the year.
struct aw_date {
    unsigned year = 0, month = 1, day = 1;
};

// The data base's own codings: `$C0 YY M DD` (AppleWorks 1 to 3: a two-digit
// year, 19YY, "00" unknown; month A-L; day two digits or blank and digit),
// `$C2 YYYY M DD` (AppleWorks 5: four digits), and the time `$D4 H MM` (hour
// A-X for 00-23). False when the value is not one of them.
bool decode_date(std::string_view value, aw_date& date);
bool decode_time(std::string_view value, unsigned& hour, unsigned& minute);

// A date as AppleWorks 3.0 writes it, `$C0 YY M DD` with the day blank
// padded, for years 1901-1999 and unknown ones; any other year needs the
// four digits of `$C2 YYYY M DD`, the form AppleWorks 5 writes.
std::string encode_date(const aw_date& date);
std::string encode_time(unsigned hour, unsigned minute);
inline bool date_needs_four_digits(const aw_date& d) {
    return d.year != 0 && (d.year < 1901 || d.year > 1999);
}

// YYYYMMDD (0000MMDD for an unknown year) and HH:MM, as dBase and the
// delimited files carry them; `out` gets 8 or 5 characters.
void format_date(const aw_date& date, char out[9]);
void format_time(unsigned hour, unsigned minute, char out[6]);
// Reads those forms back: YYYYMMDD with month 01-12 and day 00-31, HH:MM
// with hour 00-23 and minute 00-59.
bool parse_date(std::string_view text, aw_date& date);
bool parse_time(std::string_view text, unsigned& hour, unsigned& minute);

// A real day of the calendar with a known year (what a dBase date field holds).
inline bool is_calendar_date(const aw_date& d) {
    constexpr unsigned days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year == 0 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    if (d.month == 2 && d.day == 29) return leap;
    return d.day <= days[d.month - 1];
}

// What the word processor's print date and time codes would print now
// ("December 31, 1989", "11:59 PM"): the local date and time, or those of
// SOURCE_DATE_EPOCH (seconds since 1970) where it is set, for output that
// must not change from run to run.
struct print_stamp {
    std::string date, time;
    static print_stamp now();
};

} // namespace conv
