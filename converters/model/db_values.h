// Values of data base records on their way between AppleWorks and the PC
// formats: what an AppleWorks value holds, and how text, numbers, dates and
// times are written in dBase and delimited files.
#pragma once

#include <string>
#include <string_view>

#include "formats/appleworks/appleworks_text.h"

namespace conv {

enum class value_kind { empty, text, date, time };

struct db_value {
    value_kind kind = value_kind::empty;
    std::string text; // the text as the PC side writes it (dates YYYYMMDD, times HH:MM)
    aw_date date;     // for dates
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

} // namespace conv
