// SPDX-License-Identifier: MIT
// Values of data base records on their way between AppleWorks and the PC
// formats: what an AppleWorks value holds, and how text, numbers, dates and
// times are written in dBase and delimited files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/appleworks/appleworks_text.h"

namespace conv {

enum class value_kind { empty, text, date, time };

struct db_value {
    value_kind kind = value_kind::empty;
    // The text as the PC side writes it (dates YYYYMMDD, times HH:MM): a view
    // of the raw value when that is plain already, else of `room`.
    std::string_view text;
    aw_date date; // for dates
    std::string room;
};

// AppleWorks text (a value or a category name) in plain ASCII, blanks trimmed.
std::string appleworks_plain_text(std::string_view raw);

// An AppleWorks value read from a record: a coded date or time, or text in
// plain ASCII with its blanks trimmed (empty if nothing is left).
void read_appleworks_value(std::string_view raw, db_value& v);

// Blanks (and the NULs some dBase writers pad with) off both ends.
std::string_view trim_blanks(std::string_view text);

// A number as dBase writes it in a numeric field: -?(0|[1-9][0-9]*)(.[0-9]+)?
// (no leading zeros, which codes such as ZIP codes need kept as text).
struct number_parts {
    bool negative = false;
    std::string_view whole, fraction;
};
bool parse_number(std::string_view text, number_parts& n);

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
