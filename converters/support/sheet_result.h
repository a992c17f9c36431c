// SPDX-License-Identifier: MIT
// What reading or writing a spreadsheet gives back, and what a pass over
// one found: shared by the spreadsheet readers and the conversions.
#pragma once

#include <cstdint>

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

} // namespace conv
