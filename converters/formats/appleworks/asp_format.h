// SPDX-License-Identifier: MIT
// The AppleWorks spreadsheet file: a 300-byte header, then a record for
// each row that holds anything, ended by $FF $FF.
#pragma once

#include <cstddef>

namespace asp {

constexpr std::size_t Header_size = 300;
constexpr std::size_t Widths_at = 4;             // one byte a column
constexpr std::size_t Columns = 127;             // A to DW
constexpr std::size_t Recalc_order_at = 131;     // 'R' by rows, 'C' by columns
constexpr std::size_t Recalc_frequency_at = 132; // 'A' automatic, 'M' manual
constexpr std::size_t Last_row_at = 133;         // word
constexpr std::size_t Last_column_at = 135;
constexpr std::size_t Windows_at = 136;      // '1', 'S' side by side, 'T' top and bottom
constexpr std::size_t Window_at = 138;       // the current window's layout, 24 bytes
constexpr std::size_t Label_format_at = 138; // standard label format: 2 left, 3 right, 4 centre
constexpr std::size_t Value_format_at = 139; // standard value format, below
constexpr std::size_t Value_decimals_at = 140;
constexpr std::size_t Protection_at = 213;  // cell protection on (1) or off (0)
constexpr std::size_t Platen_at = 215;      // the printer settings, 1/10 inch
constexpr std::size_t Min_version_at = 242; // 0, or 30 when 3.0 features are used
constexpr unsigned char Version_30 = 30;    // such files have 2 extra bytes after the header
constexpr unsigned char Default_width = 9;
constexpr unsigned Max_row = 999; // what AppleWorks can show

// A row record: a length word ($FFFF ends the file), the row number (from
// 1), then control bytes.
constexpr unsigned End_word = 0xFFFF;
constexpr unsigned char Entry_max = 0x7F; // $01-$7F: a cell entry of that many bytes
constexpr unsigned char Skip_base = 0x80; // $81-$FE: skip (value - $80) columns
constexpr unsigned char End_of_row = 0xFF;

// The first byte of a cell entry.
constexpr unsigned char Is_value = 0x80;    // clear: a label
constexpr unsigned char Is_constant = 0x20; // with Is_value: a number; without: a repeated label
constexpr unsigned char Format_mask = 0x07;
// Both kinds of cell: no label (bit 4) and no value (bit 3) may be typed in.
constexpr unsigned char No_labels = 0x10, No_values = 0x08, Protected = No_labels | No_values;
// The second byte of a formula.
constexpr unsigned char Second_always = 0x80;
constexpr unsigned char Result_na = 0x40;
constexpr unsigned char Result_error = 0x20;
constexpr unsigned char Text_result = 0x08; // 3.0: the result is text (a "value label")
constexpr unsigned char Decimals_mask = 0x07;

// Label justification (low bits of a label's flags, and the standard).
constexpr unsigned char Label_standard = 1, Label_left = 2, Label_right = 3, Label_centre = 4;
// Value formats (low bits of a value's flags, and the standard).
constexpr unsigned char Value_standard = 1, Value_fixed = 2, Value_dollars = 3, Value_commas = 4,
                        Value_percent = 5, Value_appropriate = 6;

// Formula tokens besides the functions ($C0-$EA).
constexpr unsigned char Tok_first_function = 0xC0, Tok_last_function = 0xEA;
constexpr unsigned char Tok_ne = 0xEC, Tok_ge = 0xED, Tok_le = 0xEE, Tok_eq = 0xEF, Tok_gt = 0xF0,
                        Tok_lt = 0xF1, Tok_comma = 0xF2, Tok_pow = 0xF3, Tok_close = 0xF4,
                        Tok_sub = 0xF5, Tok_add = 0xF6, Tok_div = 0xF7, Tok_mul = 0xF8,
                        Tok_open = 0xF9, Tok_neg = 0xFA, Tok_plus = 0xFB, Tok_range = 0xFC,
                        Tok_number = 0xFD, Tok_ref = 0xFE, Tok_text = 0xFF;
// @Error and @NA are followed by three zero bytes.
constexpr std::size_t Filler_after_error = 3;

} // namespace asp
