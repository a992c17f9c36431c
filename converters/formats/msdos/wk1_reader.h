// SPDX-License-Identifier: MIT
// Reading a Lotus 1-2-3 worksheet (.wks or .wk1) one record at a time, in
// bounded memory: the records that matter to a spreadsheet's contents come
// out, the others are checked for length and passed over.
#pragma once

#include <array>
#include <string_view>

#include "formats/msdos/wk1_format.h"
#include "support/byte_io.h"
#include "support/sheet_result.h"

namespace conv {

enum class wk1_item_kind {
    label,
    number,
    formula,
    text_result,
    column_width,
    standard_width,
    calc_mode,
    calc_order,
    protect,     // format: the global protection byte
    label_format // format: the standard label prefix
};

struct wk1_item {
    wk1_item_kind kind = wk1_item_kind::label;
    unsigned col = 0, row = 0; // from 0; column_width: the column
    unsigned char format = 0;  // cells; column_width, standard_width, calc_*: the value
    double value = 0;          // number, formula
    std::string_view text;     // label (with its prefix), text_result
    std::string_view code;     // formula
};

class wk1_reader {
  public:
    explicit wk1_reader(byte_source& in) : in_(in) {}

    // Reads and checks the beginning-of-file record.
    sheet_result open();
    // The next item; false at the end-of-file record (r ok) or on a fault.
    bool next(wk1_item& it, sheet_result& r);

    std::uint64_t offset() const { return in_.offset(); }
    bool rewind() { return in_.rewind(); }
    // For a pass that only needs to know where the labels are: their text
    // is not looked for (it is left empty).
    void without_label_text(bool skip) { without_label_text_ = skip; }

  private:
    sheet_result fault(sheet_status code, std::uint64_t at, unsigned value = 0) const;
    bool record(unsigned& type, sheet_result& r);

    reader in_;
    const unsigned char* body_ = nullptr; // the record, in the reader or in record_copy_
    std::array<unsigned char, 0xFFFF> record_copy_{}; // one the reader held only part of
    std::size_t length_ = 0;
    std::uint64_t start_ = 0; // of the record in the file
    bool without_label_text_ = false;
};

// Checks every record of a Lotus .wk1 or .wks file up to its end record.
sheet_result walk_wk1(byte_source& in, sheet_census* census = nullptr);

} // namespace conv
