// SPDX-License-Identifier: MIT
// The one-line texts for what went wrong in a spreadsheet conversion.
#include <cstdio>
#include <cstring>

#include "conversions/convert_sheet.h"

namespace conv {

namespace {

// Column letters as both programs show them: A to Z, AA to IV.
void ColumnName(unsigned col, char* out) {
    // Columns count from 0, so 0 gives A and 25 gives Z.
    if (col < 26) {
        out[0] = static_cast<char>('A' + col);
        out[1] = '\0';
    } else {
        // Column 26 gives 26 / 26 - 1 = 0 and 26 % 26 = 0, so AA; 255 gives 8 and 21, so IV. The
        // outer % 26 keeps the first character a letter for larger columns too, so two letters and
        // the terminator fill at most three bytes.
        out[0] = static_cast<char>('A' + (col / 26 - 1) % 26);
        out[1] = static_cast<char>('A' + col % 26);
        out[2] = '\0';
    }
}

} // namespace

// The code alone picks the text; a code with no case here leaves `buf` as it was. snprintf cuts a
// text that does not fit and still terminates it, as long as `size` is not 0.
void describe(const sheet_result& r, char* buf, std::size_t size) {
    // %llu takes exactly this type, whatever the width of the offset's own.
    auto at = static_cast<unsigned long long>(r.offset);
    switch (r.code) {
    case sheet_status::ok:
        std::snprintf(buf, size, "converted");
        break;
    case sheet_status::asp_too_short:
        // For this code the offset is printed as the file's length.
        std::snprintf(buf, size,
                      "not an AppleWorks spreadsheet file (only %llu bytes, shorter than its "
                      "header)",
                      at);
        break;
    case sheet_status::asp_bad_version:
        std::snprintf(buf, size,
                      "not an AppleWorks spreadsheet file (version byte %u is neither 0 nor 30)",
                      r.value);
        break;
    case sheet_status::asp_bad_settings:
        std::snprintf(buf, size,
                      "not an AppleWorks spreadsheet file (byte %llu is $%02X, not a "
                      "recalculation setting)",
                      at, r.value);
        break;
    case sheet_status::asp_bad_row:
        std::snprintf(buf, size, "damaged file: invalid row record at offset %llu", at);
        break;
    case sheet_status::asp_cut:
        std::snprintf(buf, size, "damaged file: cut off inside a row record at offset %llu", at);
        break;
    case sheet_status::asp_no_end:
        std::snprintf(buf, size, "damaged file: no end-of-file mark (ends at offset %llu)", at);
        break;
    case sheet_status::asp_bad_cell:
        std::snprintf(buf, size, "damaged file: cell entry too short for its kind at offset %llu",
                      at);
        break;
    case sheet_status::asp_seven_bit:
        // Passed through %s so that a percent sign in the text would not be read as a format.
        std::snprintf(buf, size, "%s", Seven_bit_text);
        break;
    case sheet_status::wk1_not_lotus:
        std::snprintf(buf, size, "not a Lotus 1-2-3 worksheet (no beginning-of-file record)");
        break;
    case sheet_status::wk1_bad_version:
        std::snprintf(buf, size,
                      "not a Lotus 1-2-3 release 1A or 2 worksheet (version $%04X; save it as "
                      ".WK1 first)",
                      r.value);
        break;
    case sheet_status::wk1_bad_record:
        std::snprintf(buf, size,
                      "damaged file: record of type $%04X too short for its kind at offset %llu",
                      r.value, at);
        break;
    case sheet_status::wk1_cut:
        std::snprintf(buf, size, "damaged file: cut off inside a record at offset %llu", at);
        break;
    case sheet_status::wk1_no_end:
        std::snprintf(buf, size, "damaged file: no end-of-file record (ends at offset %llu)", at);
        break;
    case sheet_status::beyond_target: {
        char col[3];
        // `col` counts from 0 but `row` from 1, as Beyond() fills them: an item at row 999, column
        // 127 reads DX1000.
        ColumnName(r.col, col);
        std::snprintf(buf, size, "cell %s%u lies beyond the rows and columns the target holds", col,
                      r.row);
        break;
    }
    case sheet_status::too_big:
        // bands() gives this when a single row has more than 16384 cell records, since a band
        // cannot be smaller than one row.
        std::snprintf(buf, size,
                      "its cells are not stored row by row and are too many to sort in memory");
        break;
    case sheet_status::not_seekable:
        // wk1_to_asp() gives this when its first rewind fails, before it writes anything; a later
        // failed rewind counts as a read error.
        std::snprintf(buf, size, "cannot be read twice (a pipe?); give a file");
        break;
    case sheet_status::read_failed:
        std::snprintf(buf, size, "read error at offset %llu", at);
        break;
    case sheet_status::write_failed:
        std::snprintf(buf, size, "write error");
        break;
    }
}

// Appends to what `note` already holds, so it must be a terminated string before the first call,
// if only an empty one.
void remark(char* note, std::size_t size, std::uint64_t count, const char* one, const char* many) {
    if (count == 0) return;
    std::size_t used = std::strlen(note);
    // Leaves room for at least the separator, one digit and the terminator, and keeps `size -
    // used` from wrapping round. With size 20, 16 characters used go on and 17 return.
    if (used + 3 >= size) return;
    // After "1 date", a count of 3 with "labels" as `many` gives "1 date; 3 labels"; an empty note
    // gets no separator.
    std::snprintf(note + used, size - used, "%s%llu %s", used ? "; " : "",
                  static_cast<unsigned long long>(count), count == 1 ? one : many);
}

} // namespace conv
