// SPDX-License-Identifier: MIT
// Lotus 1-2-3's date and time formats: a cell's number shown as 1-2-3 shows
// it. 1-2-3 counts days from 1 for 1 January 1900 and, as it always has,
// holds a 29 February 1900 (day 60); a time is the fraction of a day.
#pragma once

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace wk1 {

// The special formats (kind 7) that show dates and times.
enum class date_style { none, d1, d2, d3, d4, d5, d6, d7, d8, d9 };

inline date_style DateStyle(unsigned char format) {
    if ((format & 0x70) != 0x70) return date_style::none;
    switch (format & 0x0F) {
    case 2:
        return date_style::d1; // DD-MMM-YY
    case 3:
        return date_style::d2; // DD-MMM
    case 4:
        return date_style::d3; // MMM-YY
    case 7:
        return date_style::d6; // HH:MM:SS AM/PM
    case 8:
        return date_style::d7; // HH:MM AM/PM
    case 9:
        return date_style::d4; // MM/DD/YY
    case 10:
        return date_style::d5; // MM/DD
    case 11:
        return date_style::d8; // HH:MM:SS
    case 12:
        return date_style::d9; // HH:MM
    default:
        return date_style::none;
    }
}

constexpr double Last_day = 73050; // 31 December 2099, the last 1-2-3 shows

// Writes what 1-2-3 shows for `value` in the date or time format `style`
// (the international ones in their standard American form) and returns its
// length; 0 when 1-2-3 shows no date for it (asterisks) and the number
// should stay as it is.
inline std::size_t DateText(date_style style, double value, char* out, std::size_t size) {
    if (style == date_style::none || !(value >= 0) || value >= Last_day + 1) return 0;
    static constexpr std::array<const char*, 12> Months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int n = -1;
    switch (style) {
    case date_style::d1:
    case date_style::d2:
    case date_style::d3:
    case date_style::d4:
    case date_style::d5: {
        auto day = static_cast<long>(std::floor(value));
        if (day < 1) return 0;
        unsigned y = 1900, m = 2, d = 29;
        if (day != 60) {
            using namespace std::chrono;
            // Before the day that never was, one day later than the calendar.
            sys_days base = sys_days(year(1899) / 12 / 30) + days(day < 60 ? 1 : 0);
            year_month_day ymd{base + days(day)};
            y = static_cast<unsigned>(static_cast<int>(ymd.year()));
            m = static_cast<unsigned>(ymd.month());
            d = static_cast<unsigned>(ymd.day());
        }
        unsigned yy = y % 100;
        const char* mon = Months[m - 1];
        if (style == date_style::d1) n = std::snprintf(out, size, "%02u-%s-%02u", d, mon, yy);
        if (style == date_style::d2) n = std::snprintf(out, size, "%02u-%s", d, mon);
        if (style == date_style::d3) n = std::snprintf(out, size, "%s-%02u", mon, yy);
        if (style == date_style::d4) n = std::snprintf(out, size, "%02u/%02u/%02u", m, d, yy);
        if (style == date_style::d5) n = std::snprintf(out, size, "%02u/%02u", m, d);
        break;
    }
    default: {
        double fraction = value - std::floor(value);
        auto seconds = static_cast<unsigned>(std::lround(fraction * 86400)) % 86400;
        unsigned h = seconds / 3600, mi = seconds / 60 % 60, s = seconds % 60;
        unsigned h12 = h % 12 == 0 ? 12 : h % 12;
        const char* half = h < 12 ? "AM" : "PM";
        if (style == date_style::d6)
            n = std::snprintf(out, size, "%02u:%02u:%02u %s", h12, mi, s, half);
        if (style == date_style::d7) n = std::snprintf(out, size, "%02u:%02u %s", h12, mi, half);
        if (style == date_style::d8) n = std::snprintf(out, size, "%02u:%02u:%02u", h, mi, s);
        if (style == date_style::d9) n = std::snprintf(out, size, "%02u:%02u", h, mi);
        break;
    }
    }
    return n > 0 && static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : 0;
}

} // namespace wk1
