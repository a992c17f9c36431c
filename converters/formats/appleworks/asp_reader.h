// SPDX-License-Identifier: MIT
// Reading an AppleWorks spreadsheet one row record at a time, and the
// cells of each row, in bounded memory.
#pragma once

#include <array>
#include <string_view>

#include "formats/appleworks/asp_format.h"
#include "support/byte_io.h"
#include "support/sheet_result.h"

namespace conv {

enum class asp_cell_kind { label, repeat, number, formula, text_formula };

struct asp_cell {
    asp_cell_kind kind = asp_cell_kind::label;
    unsigned col = 0, row = 0; // column from 0, row from 1
    unsigned char flags = 0, second = 0;
    double value = 0;        // number, formula
    std::string_view text;   // label, text formula's result; repeat: the character
    std::string_view tokens; // formulas
};

class asp_reader {
  public:
    explicit asp_reader(byte_source& in) : in_(in) { in_.watch_bit_7(); }

    // Reads and checks the header (and the 3.0 dummy word).
    sheet_result open();
    const std::array<unsigned char, asp::Header_size>& header() const { return header_; }
    unsigned min_version() const { return header_[asp::Min_version_at]; }

    // The next row record; false at the end mark (or on a fault, see r).
    bool next_row(sheet_result& r);
    unsigned row() const { return row_; }
    // The next cell of the row; false at its end (or on a fault).
    bool next_cell(asp_cell& c, sheet_result& r);

    std::uint64_t offset() const { return in_.offset(); }
    bool rewind() { return in_.rewind(); }

  private:
    sheet_result fault(sheet_status code, std::uint64_t at, unsigned value = 0);

    reader in_;
    std::array<unsigned char, asp::Header_size> header_{};
    const unsigned char* body_ = nullptr;          // the row record, in the reader or in row_copy_
    std::array<unsigned char, 0xFFFF> row_copy_{}; // one that the reader's buffer held only part of
    std::size_t body_len_ = 0, at_ = 0;
    std::uint64_t body_offset_ = 0; // of body_[0] in the file
    unsigned row_ = 0, col_ = 0;
};

// Checks the header and every row record and cell of an AppleWorks
// spreadsheet up to its end mark; what follows (3.0 tags) is not read.
sheet_result walk_asp(byte_source& in, sheet_census* census = nullptr);

} // namespace conv
