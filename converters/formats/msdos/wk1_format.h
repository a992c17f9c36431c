// SPDX-License-Identifier: MIT
// The Lotus 1-2-3 worksheet file (release 1A .wks, release 2 .wk1): a
// sequence of records, each a type word, a length word and the body.
#pragma once

#include <cstddef>

namespace wk1 {

// Record types.
constexpr unsigned Bof = 0x00;          // body: the version word
constexpr unsigned Eof = 0x01;          // empty body
constexpr unsigned Calc_mode = 0x02;    // 0 manual, $FF automatic
constexpr unsigned Calc_order = 0x03;   // 0 natural, 1 by column, $FF by row
constexpr unsigned Range = 0x06;        // the active area: first column, row, last column, row
constexpr unsigned Window1 = 0x07;      // +6: the standard column width (word)
constexpr unsigned Column_width = 0x08; // column word, width byte
constexpr unsigned Protect = 0x24;      // global protection: 1 on, 0 off
constexpr unsigned Label_format = 0x29; // the standard label prefix
constexpr unsigned Integer = 0x0D;      // format, column, row, signed word
constexpr unsigned Number = 0x0E;       // format, column, row, double
constexpr unsigned Label = 0x0F;        // format, column, row, prefix and text, NUL
constexpr unsigned Formula = 0x10;      // format, column, row, value, code length, code
constexpr unsigned String = 0x33;       // format, column, row, text, NUL: a formula's text result

constexpr unsigned Version_wks = 0x0404; // release 1A
constexpr unsigned Version_wk1 = 0x0406; // release 2
constexpr std::size_t Cell_head = 5;     // format byte, column word, row word
constexpr std::size_t Window1_width_at = 6;

constexpr unsigned Columns = 256;
constexpr unsigned Rows = 8192;
constexpr std::size_t Max_label = 240; // characters after the prefix
constexpr std::size_t Max_code = 2048;

// The cell format byte: bit 7 protection, bits 4-6 the kind, bits 0-3 the
// decimals or the special format.
constexpr unsigned char Fmt_protected = 0x80;
constexpr unsigned char Fmt_fixed = 0x00, Fmt_scientific = 0x10, Fmt_currency = 0x20,
                        Fmt_percent = 0x30, Fmt_comma = 0x40, Fmt_special = 0x70;
constexpr unsigned char Special_general = 0x01, Special_default = 0x0F;

// Label prefixes.
constexpr char Prefix_left = '\'', Prefix_right = '"', Prefix_centre = '^', Prefix_repeat = '\\';

// Formula byte code.
constexpr unsigned char Op_number = 0x00;  // a double follows
constexpr unsigned char Op_cell = 0x01;    // column word, row word
constexpr unsigned char Op_range = 0x02;   // two cells
constexpr unsigned char Op_return = 0x03;  // ends the code
constexpr unsigned char Op_paren = 0x04;   // for display only
constexpr unsigned char Op_integer = 0x05; // a signed word follows
constexpr unsigned char Op_string = 0x06;  // NUL-terminated text follows
constexpr unsigned char Op_neg = 0x08, Op_add = 0x09, Op_sub = 0x0A, Op_mul = 0x0B, Op_div = 0x0C,
                        Op_pow = 0x0D, Op_eq = 0x0E, Op_ne = 0x0F, Op_le = 0x10, Op_ge = 0x11,
                        Op_lt = 0x12, Op_gt = 0x13, Op_and = 0x14, Op_or = 0x15, Op_not = 0x16,
                        Op_plus = 0x17;
constexpr unsigned char Fn_vlookup = 0x55, Fn_hlookup = 0x5A, Fn_cell = 0x6C;
// A reference word: bit 15 set for an offset from the formula's cell (14
// bits, signed, as 1-2-3 writes it; other programs write the column's in the
// low byte alone), clear for an absolute column or row.
constexpr unsigned Ref_relative = 0x8000;
constexpr unsigned Ref_bits = 0x3FFF;

} // namespace wk1
