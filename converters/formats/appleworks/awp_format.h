// SPDX-License-Identifier: MIT
// The AppleWorks word processor file: a 300-byte header, then line records
// of two bytes (a, b) and what follows them, ended by $FF $FF.
#pragma once

#include <cstddef>

namespace awp {

constexpr std::size_t Header_size = 300;
constexpr std::size_t Magic_at = 4; // always $4F
constexpr unsigned char Magic = 0x4F;
constexpr std::size_t Tab_stops_at = 5; // 80 bytes, one per screen column
constexpr std::size_t Tab_stops = 80;
constexpr std::size_t Min_margin_at = 91;   // smallest left margin, 1/10 inch
constexpr std::size_t Min_version_at = 183; // 0, or 30 when 3.0 features are used
constexpr unsigned char Version_30 = 30;    // such files have 2 extra bytes after the header

// The second byte of a record says what it is.
constexpr unsigned char Kind_text = 0x00;   // a = bytes that follow
constexpr unsigned char Kind_return = 0xD0; // an empty line; a = its column
constexpr unsigned char Kind_first_command = 0xD1;
constexpr unsigned char Kind_last_command = 0xFE;
constexpr unsigned char End_byte = 0xFF; // a = b = $FF ends the document

// Text record: column byte, count byte, then the text.
constexpr unsigned char Has_tabs = 0x80;       // in the column byte
constexpr unsigned char Ruler = 0xFF;          // column byte of a tab ruler record
constexpr unsigned char Ends_paragraph = 0x80; // in the count byte

// Commands that matter for plain text (the others only shape the print).
constexpr unsigned char Cmd_right_justify = 0xD7;
constexpr unsigned char Cmd_left_margin = 0xD9;
constexpr unsigned char Cmd_justify = 0xDF;
constexpr unsigned char Cmd_unjustify = 0xE0;
constexpr unsigned char Cmd_centre = 0xE1;
constexpr unsigned char Cmd_single_spacing = 0xE6; // then double ($E7) and triple ($E8)
constexpr unsigned char Cmd_new_page = 0xE9;

constexpr unsigned char Default_left_margin = 10; // 1 inch

// Style codes inside text, all from before AppleWorks 3.0.
constexpr unsigned char Code_bold_on = 0x01;
constexpr unsigned char Code_bold_off = 0x02;
constexpr unsigned char Code_superscript_on = 0x03;
constexpr unsigned char Code_superscript_off = 0x04;
constexpr unsigned char Code_subscript_on = 0x05;
constexpr unsigned char Code_subscript_off = 0x06;
constexpr unsigned char Code_underline_on = 0x07;
constexpr unsigned char Code_underline_off = 0x08;

// Codes inside text that AppleWorks fills in when it prints: the page's
// number (since 1.0), the date and the time (3.0).
constexpr unsigned char Code_page_number = 0x09;
constexpr unsigned char Code_print_date = 0x0E;
constexpr unsigned char Code_print_time = 0x0F;

// Codes inside text that stand for blanks.
constexpr unsigned char Code_sticky_space = 0x0B;
constexpr unsigned char Code_tab = 0x16;
constexpr unsigned char Code_tab_fill = 0x17;

// What a writer of plain documents puts in: 1-inch margins on an 8-inch
// platen at 10 characters per inch give 60 characters a line.
constexpr std::size_t Line_width = 60;

} // namespace awp
