// SPDX-License-Identifier: MIT
// AppleWorks spreadsheets to Lotus 1-2-3 worksheets and back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/byte_io.h"
#include "support/sheet_result.h"

namespace conv {

// One line saying what went wrong, without the program or file name.
void describe(const sheet_result& r, char* buf, std::size_t size);

// Appends "; " and "COUNT ONE" (or "COUNT MANY") to the note of a conversion
// that succeeded, when count is not 0.
void remark(char* note, std::size_t size, std::uint64_t count, const char* one, const char* many);

// Writes the spreadsheet as a Lotus 1-2-3 release 2 worksheet: labels with
// their alignment prefix, repeated labels, numbers with their format,
// column widths, and formulas with their last value; a formula 1-2-3
// cannot express keeps only its value (counted in kept_as_values).
sheet_result asp_to_wk1(byte_source& in, byte_sink& out, sheet_census* census = nullptr);

// Writes the worksheet as an AppleWorks spreadsheet: labels, numbers,
// column widths, and formulas AppleWorks can express with their last value
// (the others as values, counted). Version byte 0 unless a cell needs
// AppleWorks 3.0 (a formula with a text result, text in a formula or a
// function 3.0 brought), then 30, as AppleWorks 3.0 itself writes.
sheet_result wk1_to_asp(byte_source& in, byte_sink& out, sheet_census* census = nullptr);

} // namespace conv
