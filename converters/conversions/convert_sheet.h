// SPDX-License-Identifier: MIT
// AppleWorks spreadsheets to Lotus 1-2-3 worksheets and back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/byte_io.h"

namespace conv {

enum class sheet_status {
    ok,
    // AppleWorks spreadsheet files
    asp_too_short,    // ends inside the header
    asp_bad_version,  // SSMinVers is neither 0 nor 30
    asp_bad_settings, // the recalculation bytes are not R/C and A/M
    asp_bad_row,      // a row record that does not hold together
    asp_cut,          // the file ends inside a row record
    asp_no_end,       // the file ends without $FF $FF
    asp_bad_cell,     // a cell entry too short for its kind
    asp_seven_bit,    // bit 7 of every byte lost, as in a 7-bit text transfer
    // Lotus worksheet files
    wk1_not_lotus,   // does not begin with a beginning-of-file record
    wk1_bad_version, // a version other than release 1A or 2
    wk1_bad_record,  // a record too short for its kind
    wk1_cut,         // the file ends inside a record
    wk1_no_end,      // the file ends without an end-of-file record
    // Either way
    beyond_target, // a cell the target program has no room for (row, column)
    too_big,       // out of order cells that do not fit the memory allowed
    not_seekable,  // a source that cannot be read twice (a pipe)
    read_failed,
    write_failed,
};

struct sheet_result {
    sheet_status code = sheet_status::ok;
    std::uint64_t offset = 0;  // where in the source the fault was found
    unsigned value = 0;        // the offending byte or word, where there is one
    unsigned row = 0, col = 0; // for beyond_target: the cell (row from 1, column from 0)
    bool ok() const { return code == sheet_status::ok; }
};

// One line saying what went wrong, without the program or file name.
void describe(const sheet_result& r, char* buf, std::size_t size);

// Appends "; " and "COUNT ONE" (or "COUNT MANY") to the note of a conversion
// that succeeded, when count is not 0.
void remark(char* note, std::size_t size, std::uint64_t count, const char* one, const char* many);

struct sheet_census {
    unsigned min_version = 0; // the AppleWorks version byte read or written
    std::uint64_t rows = 0;   // row records
    std::uint64_t labels = 0, repeats = 0, numbers = 0, formulas = 0, text_formulas = 0;
    std::uint64_t kept_as_values = 0; // formulas the other program cannot express
    std::uint64_t unreadable_formulas = 0, long_formulas = 0; // of those: code not read, too long
    std::uint64_t kept_as_labels = 0;    // of those: text results written as labels
    std::uint64_t date_labels = 0;       // dates and times written as the text 1-2-3 showed
    std::uint64_t dates_kept = 0;        // dates and times kept as numbers for formulas
    std::uint64_t shortened_labels = 0;  // labels longer than AppleWorks holds
    std::uint64_t replaced = 0;          // characters outside ASCII given '?'
    std::uint64_t control_codes = 0;     // ASCII control codes (@CHAR(13)) given '?'
    unsigned last_row = 0, last_col = 0; // of cells seen (row from 1, column from 0)
    bool any_cell = false;
    std::uint64_t end_offset = 0; // just past the end mark

    // Widens the area the cells cover to (row from 1, column from 0).
    void cover(unsigned row, unsigned col) {
        if (!any_cell || row > last_row) last_row = row;
        if (!any_cell || col > last_col) last_col = col;
        any_cell = true;
    }
};

// Checks the header and every row record and cell of an AppleWorks
// spreadsheet up to its end mark; what follows (3.0 tags) is not read.
sheet_result walk_asp(byte_source& in, sheet_census* census = nullptr);

// Writes the spreadsheet as a Lotus 1-2-3 release 2 worksheet: labels with
// their alignment prefix, repeated labels, numbers with their format,
// column widths, and formulas with their last value; a formula 1-2-3
// cannot express keeps only its value (counted in kept_as_values).
sheet_result asp_to_wk1(byte_source& in, byte_sink& out, sheet_census* census = nullptr);

// Checks every record of a Lotus .wk1 or .wks file up to its end record.
sheet_result walk_wk1(byte_source& in, sheet_census* census = nullptr);

// Writes the worksheet as an AppleWorks spreadsheet: labels, numbers,
// column widths, and formulas AppleWorks can express with their last value
// (the others as values, counted). Version byte 0 unless a cell needs
// AppleWorks 3.0 (a formula with a text result, text in a formula or a
// function 3.0 brought), then 30, as AppleWorks 3.0 itself writes.
sheet_result wk1_to_asp(byte_source& in, byte_sink& out, sheet_census* census = nullptr);

} // namespace conv
