// SPDX-License-Identifier: MIT
#include "support/appleworks_text.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

namespace {

// Translates dates and times between the data base's coded form and plain text, reduces text to
// 7-bit ASCII and supplies the present date and time as words. The decoding and parsing functions
// fill an aw_date, or an hour and a minute, which the encoding and formatting functions take, so a
// value passes from one form to the other through them. Decoding and parsing check their input and
// return false; encoding and formatting report no failure, so values must be in range before they
// get there.
constexpr unsigned char Date_mark = 0xC0;      // $C0 YY M DD
constexpr unsigned char Long_date_mark = 0xC2; // $C2 YYYY M DD (AppleWorks 5)
constexpr unsigned char Time_mark = 0xD4;      // $D4 H MM

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// Two or four ASCII digits; false if any is not one.
bool Number(const char* digits, std::size_t count, unsigned& value) {
    // On failure this holds the digits read before the bad one: "1x" leaves 1.
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!Digit(digits[i])) return false;
        value = value * 10 + static_cast<unsigned>(digits[i] - '0');
    }
    return true;
}
bool Number(std::string_view digits, unsigned& value) {
    return Number(digits.data(), digits.size(), value);
}

// A day as AppleWorks stores it: two digits, or a blank and a digit.
bool Day(const char* two, unsigned& day) {
    // " 7" gives 7, but two blanks fail, since the second must be a digit. Day 0 is accepted in
    // either form.
    if (two[0] == ' ') return Number(two + 1, 1, day);
    return Number(two, 2, day) && day <= 31;
}

} // namespace

static_assert(appleworks_to_ascii(0xC5) == Mousetext_stand_in);

std::size_t append_seven_bit(std::string_view text, std::string& out) {
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Printable runs go on whole.
        std::size_t run =
            printable_run(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i);
        if (run > 0) {
            out.append(text.substr(i, run));
            // The loop's own increment steps over the last byte of the run.
            i += run - 1;
            continue;
        }
        auto c = static_cast<unsigned char>(text[i]);
        ++replaced;
        out += static_cast<char>(Text_stand_in);
        // A whole UTF-8 sequence is one character.
        for (unsigned more = utf8_continuations(c); more > 0 && i + 1 < text.size(); --more) {
            auto next = static_cast<unsigned char>(text[i + 1]);
            // A byte that is no continuation is left for the next round, so $E2 followed by "A"
            // gives "?A" and not a lone "?".
            if (next < 0x80 || next > 0xBF) break;
            ++i;
        }
    }
    return replaced;
}

bool decode_date(std::string_view v, aw_date& date) {
    // The width of the year, which also fixes where the month and day lie: 1 + 2 + 1 + 2 bytes
    // make 6, 1 + 4 + 1 + 2 make 8.
    std::size_t digits;
    if (v.size() == 6 && static_cast<unsigned char>(v[0]) == Date_mark)
        digits = 2;
    else if (v.size() == 8 && static_cast<unsigned char>(v[0]) == Long_date_mark)
        digits = 4;
    else
        return false;
    unsigned year, day;
    char month = v[1 + digits];
    if (!Number(v.data() + 1, digits, year) || month < 'A' || month > 'L' ||
        !Day(v.data() + 2 + digits, day))
        return false;
    // "89" becomes 1989, while "00" stays 0, the unknown year. The date is written only after
    // every check, so a failure leaves it as it was.
    date.year = digits == 2 && year != 0 ? 1900 + year : year;
    date.month = static_cast<unsigned>(month - 'A') + 1;
    date.day = day;
    return true;
}

bool decode_time(std::string_view v, unsigned& hour, unsigned& minute) {
    if (v.size() != 4 || static_cast<unsigned char>(v[0]) != Time_mark) return false;
    // The minute may already be changed when this fails; the hour is set only on success.
    if (v[1] < 'A' || v[1] > 'X' || !Number(v.data() + 2, 2, minute) || minute > 59) return false;
    hour = static_cast<unsigned>(v[1] - 'A');
    return true;
}

namespace {

// `value` in `width` decimal digits, leading zeros kept.
char* Digits(unsigned value, int width, char* out) {
    // Filled from the right, so 7 in two digits gives '7' and then '0' before it, "07".
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
    return out + width;
}

} // namespace

std::string encode_date(const aw_date& d) {
    char buf[8];
    // 1989 is coded as "89" after $C0, 2005 as "2005" after $C2, and the unknown year 0 as "00"
    // after $C0. The longer form fills all 8 bytes of the buffer.
    bool four = date_needs_four_digits(d);
    buf[0] = static_cast<char>(four ? Long_date_mark : Date_mark);
    char* at = four ? Digits(d.year % 10000, 4, buf + 1) : Digits(d.year % 100, 2, buf + 1);
    *at++ = static_cast<char>('A' + d.month - 1);
    // The day as two characters, a blank before one digit.
    unsigned day = d.day % 100;
    *at++ = day < 10 ? ' ' : static_cast<char>('0' + day / 10);
    *at++ = static_cast<char>('0' + day % 10);
    return std::string(buf, static_cast<std::size_t>(at - buf));
}

std::string encode_time(unsigned hour, unsigned minute) {
    char buf[4] = {static_cast<char>(Time_mark), static_cast<char>('A' + hour % 24)};
    Digits(minute % 60, 2, buf + 2);
    // The buffer has no terminating zero, so the length must be given.
    return std::string(buf, sizeof buf);
}

namespace {

// "00" to "99", for the two-digit parts of dates and times (one of them for
// every value of a date category).
constexpr std::array<char, 200> Two_digits = [] {
    std::array<char, 200> t{};
    for (unsigned i = 0; i < 100; ++i) {
        t[2 * i] = static_cast<char>('0' + i / 10);
        t[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

char* TwoDigits(unsigned value, char* out) {
    // The remainder keeps the index inside the table: 1989 becomes 89 and copies the pair at 178.
    std::memcpy(out, &Two_digits[2 * (value % 100)], 2);
    return out + 2;
}

} // namespace

void format_date(const aw_date& d, char out[9]) {
    // The century goes first: 1989 is written as "19" and "89", year 0 as "0000".
    char* at = TwoDigits(d.year / 100 % 100, out);
    at = TwoDigits(d.year, at);
    at = TwoDigits(d.month, at);
    *TwoDigits(d.day, at) = '\0';
}

void format_time(unsigned hour, unsigned minute, char out[6]) {
    char* at = TwoDigits(hour, out);
    *at++ = ':';
    *TwoDigits(minute, at) = '\0';
}

bool parse_date(std::string_view t, aw_date& d) {
    unsigned year, month, day;
    // The length is tested first, so that each substr below starts inside the text.
    if (t.size() != 8 || !Number(t.substr(0, 4), year) || !Number(t.substr(4, 2), month) ||
        !Number(t.substr(6, 2), day))
        return false;
    // The length of the month is not considered: "19890231" passes here, and is_calendar_date is
    // the test that refuses it.
    if (month < 1 || month > 12 || day > 31) return false;
    d = aw_date{year, month, day};
    return true;
}

// Hour and minute count only when the result is true; "24:10" returns false but has already stored
// 24 and 10.
bool parse_time(std::string_view t, unsigned& hour, unsigned& minute) {
    return t.size() == 5 && t[2] == ':' && Number(t.substr(0, 2), hour) &&
           Number(t.substr(3, 2), minute) && hour <= 23 && minute <= 59;
}

print_stamp print_stamp::now() {
    static constexpr const char* Months[] = {"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
    std::time_t when = std::time(nullptr);
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH"); fixed && *fixed) {
        char* end = nullptr;
        // strtoll reports overflow through errno and does not clear it on success.
        errno = 0;
        long long seconds = std::strtoll(fixed, &end, 10);
        // An overflowing or negative number, or one with other characters after it, leaves the
        // current time in place.
        if (errno == 0 && *end == '\0' && seconds >= 0) when = static_cast<std::time_t>(seconds);
    }
    std::tm t{};
    localtime_r(&when, &t);
    char date[40], time[16];
    std::snprintf(date, sizeof date, "%s %d, %d", Months[t.tm_mon % 12], t.tm_mday,
                  t.tm_year + 1900);
    // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 becomes 1.
    int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    std::snprintf(time, sizeof time, "%d:%02d %s", hour, t.tm_min, t.tm_hour < 12 ? "AM" : "PM");
    return print_stamp{date, time};
}

} // namespace conv
