// SPDX-License-Identifier: MIT
// Values of data base records on their way between AppleWorks and the PC
// formats: what an AppleWorks value holds, and how text, numbers, dates and
// times are written in dBase and delimited files.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/appleworks_text.h"
#include "support/byte_io.h"

namespace conv {

enum class value_kind { empty, text, date, time };

struct db_value {
    value_kind kind = value_kind::empty;
    // The text as the PC side writes it (dates YYYYMMDD, times HH:MM): a view
    // of the raw value when that is plain already, of `written` for dates
    // and times, else of `room`.
    std::string_view text;
    aw_date date; // for dates
    char written[9]{};
    std::string room;
};

// AppleWorks text (a value or a category name) in plain ASCII, blanks trimmed.
std::string appleworks_plain_text(std::string_view raw);

// Blanks (and the NULs some dBase writers pad with) off both ends; fixed
// width fields are mostly padding, so it goes eight bytes at a time.
inline std::string_view trim_blanks(std::string_view t) {
    // A blank or a NUL has no bit set but bit 5.
    constexpr std::uint64_t Not_blank = ~0x2020202020202020ull;
    auto blank = [](char c) { return (static_cast<unsigned char>(c) & ~0x20u) == 0; };
    const char* p = t.data();
    std::size_t end = t.size(), start = 0;
    if (end == 0 || (!blank(p[0]) && !blank(p[end - 1]))) return t; // as most values are
    for (std::uint64_t w; end >= 8; end -= 8) {
        std::memcpy(&w, p + end - 8, 8);
        if (w & Not_blank) break;
    }
    while (end > 0 && blank(p[end - 1]))
        --end;
    for (std::uint64_t w; end - start >= 8; start += 8) {
        std::memcpy(&w, p + start, 8);
        if (w & Not_blank) break;
    }
    while (start < end && blank(p[start]))
        ++start;
    return std::string_view(p + start, end - start);
}

// A number as dBase writes it in a numeric field: -?(0|[1-9][0-9]*)(.[0-9]+)?
// (no leading zeros, which codes such as ZIP codes need kept as text).
struct number_parts {
    bool negative = false;
    std::string_view whole, fraction;
};
// Inline: numeric categories call it for every value, in both passes.
inline bool parse_number(std::string_view t, number_parts& n) {
    const char* p = t.data();
    const std::size_t size = t.size();
    auto digits_from = [&](std::size_t i) {
        // Eight and four at a time: a byte below '0' borrows, one above '9'
        // carries into bit 7, one of $80 and above has it already; digits do
        // neither, so the first byte marked is the first that is no digit.
        if constexpr (std::endian::native == std::endian::little) {
            constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
            auto marked = [](std::uint64_t w) {
                return ((w - 0x30 * Ones) | (w + 0x46 * Ones) | w) & Highs;
            };
            for (std::uint64_t w; i + 8 <= size; i += 8) {
                std::memcpy(&w, p + i, 8);
                if (std::uint64_t m = marked(w)) return i + std::countr_zero(m) / 8u;
            }
            if (i + 4 <= size) {
                std::uint32_t w;
                std::memcpy(&w, p + i, 4);
                if (std::uint64_t m = marked(w) & 0x80808080u) return i + std::countr_zero(m) / 8u;
                i += 4;
            }
        }
        while (i < size && static_cast<unsigned>(p[i] - '0') < 10)
            ++i;
        return i;
    };
    std::size_t start = size > 0 && p[0] == '-' ? 1 : 0;
    std::size_t end = digits_from(start);
    n.negative = start == 1;
    n.whole = std::string_view(p + start, end - start);
    n.fraction = {};
    if (end == start || (end - start > 1 && p[start] == '0')) return false;
    if (end == size) return true;
    if (p[end] != '.') return false;
    std::size_t point = end + 1;
    end = digits_from(point);
    n.fraction = std::string_view(p + point, size - point);
    return end == size && end > point;
}

// The two halves of read_appleworks_value, out of line: a coded date or
// time (false if `raw` is none), and text that is not plain ASCII already.
bool read_coded_value(std::string_view raw, db_value& v);
void read_unusual_text(std::string_view raw, db_value& v);

// An AppleWorks value read from a record: a coded date or time, or text in
// plain ASCII with its blanks trimmed (empty if nothing is left). Called
// for every value of a data base, so the usual case stays inline.
inline void read_appleworks_value(std::string_view raw, db_value& v) {
    // Coded dates and times start with $C0, $C2 or $D4.
    if (!raw.empty() && static_cast<unsigned char>(raw[0]) >= 0xC0 && read_coded_value(raw, v))
        return;
    std::string_view trimmed = trim_blanks(raw);
    if (!all_printable(trimmed)) return read_unusual_text(raw, v);
    v.text = trimmed; // plain already, as most values are
    v.kind = trimmed.empty() ? value_kind::empty : value_kind::text;
}

// The dBase field name adb2dbf gives a category: up to 10 letters, digits and
// underscores, upper case, starting with a letter, unlike the `before` ones.
std::string dbase_field_name(std::string_view aw_name, const std::vector<std::string>& before);

// adb2dbf keeps the category names a dBase name cannot hold (lower case,
// blanks, more than 10 characters) in the header, after the field list's end
// mark: this mark, then for each field a length byte and the name. dBase
// and other readers go by the header length and skip it; dbf2adb takes the
// names back when they still give the file's field names.
constexpr std::string_view Category_names_mark = "AWNAMES";

// The category names such a block holds for `fields`, or none when the
// block is missing or does not belong to these fields.
std::vector<std::string> category_names_of(std::string_view block,
                                           const std::vector<std::string>& fields);

} // namespace conv
