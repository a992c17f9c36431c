// SPDX-License-Identifier: MIT
// WordPerfect 5.0 and 5.1 documents: a 16-byte prefix, an optional area of
// packets (fonts, printer, the initial codes), then the document text at the
// offset the prefix gives, in which bytes $20-$7E are characters and the
// others codes.
#pragma once

#include <array>
#include <cstddef>

namespace wp {

constexpr std::size_t Prefix_size = 16;
constexpr std::array<unsigned char, 4> Magic{0xFF, 'W', 'P', 'C'};
constexpr std::size_t Document_at = 4; // 32-bit offset of the document text
constexpr std::size_t Product_at = 8;  // 1: WordPerfect
constexpr std::size_t File_type_at = 9;
constexpr std::size_t Major_at = 10; // 0 for 5.x
constexpr std::size_t Minor_at = 11; // 0 for 5.0, 1 for 5.1
constexpr std::size_t Key_at = 12;   // 16-bit password key, 0 for none
constexpr unsigned char Product_wordperfect = 1;
constexpr unsigned char File_type_document = 0x0A;
constexpr unsigned char Major_5 = 0;
constexpr unsigned char Minor_51 = 1;

// The area between the prefix and the text: blocks of packet indexes, each
// an index header and entries of a type, a length and an offset (16-bit,
// 32-bit, 32-bit), chained by the offset of the next block (0 at the end).
constexpr std::size_t Index_entry_size = 10;
constexpr unsigned Index_header = 0xFFFB;    // entry count (itself too), block size, next block
constexpr unsigned Packet_initial_codes = 3; // the codes the document begins with

// Single bytes of the text.
constexpr unsigned char Page_number = 0x02; // ^B: WordPerfect prints the page's number there
constexpr unsigned char Tab = 0x09;
constexpr unsigned char Hard_return = 0x0A;
constexpr unsigned char Soft_page = 0x0B;
constexpr unsigned char Hard_page = 0x0C;
constexpr unsigned char Soft_return = 0x0D;
constexpr unsigned char Hard_return_soft_page = 0x8C;
constexpr unsigned char Deletable_return = 0x90;
constexpr unsigned char Invisible_return_first = 0x93, Invisible_return_last = 0x95;
constexpr unsigned char Dormant_return = 0x99;
constexpr unsigned char Hard_space = 0xA0;
constexpr unsigned char Hard_hyphen_first = 0xA9, Hard_hyphen_last = 0xAB;

// Codes of fixed length, $C0-$CF: the code, its bytes, the code again.
constexpr unsigned char First_fixed = 0xC0, Last_fixed = 0xCF;
constexpr std::array<unsigned char, 16> Fixed_length{4, 9, 11, 3, 3, 5,  6,  7,
                                                     4, 5, 6,  6, 8, 10, 10, 12};
constexpr unsigned char Extended_character = 0xC0; // character, character set
constexpr unsigned char Tab_group = 0xC1;          // kind, old column, position, column
constexpr unsigned char Indent = 0xC2;
constexpr unsigned char Attribute_on = 0xC3; // attribute number
constexpr unsigned char Attribute_off = 0xC4;

// The kind of a tab code, in its first byte (bit 4 and bits 0-2 aside).
constexpr unsigned char Tab_kind_mask = 0xE8;
constexpr unsigned char Tab_left = 0x00;
constexpr unsigned char Tab_flush_right = 0x60;
constexpr unsigned char Tab_back = 0x80;
constexpr unsigned char Tab_centre_here = 0xC0;
constexpr unsigned char Tab_centre_tab = 0xC8;
constexpr unsigned char Tab_centre_margins = 0xE0;

constexpr unsigned char Attr_superscript = 5;
constexpr unsigned char Attr_subscript = 6;
constexpr unsigned char Attr_bold = 12;
constexpr unsigned char Attr_underline = 14;

// Codes of variable length, $D0-$FF: the code, a subcode, a 16-bit length
// of what follows it, the body, then the length, subcode and code again.
constexpr unsigned char First_variable = 0xD0;
constexpr std::size_t Variable_tail = 4; // the length, subcode and code after the body
constexpr unsigned char Page_format_group = 0xD0;
constexpr unsigned char Spacing = 0x02;       // old, new: words, whole lines in the high byte
constexpr unsigned char Justification = 0x06; // old, new: 0 left, 1 full, 2 centre, 3 right
constexpr unsigned char Justify_left = 0, Justify_full = 1, Justify_centre = 2, Justify_right = 3,
                        Justify_full_all = 4;

// Positions are in WordPerfect units, 1/1200 inch; the writer's layout is
// 10 characters an inch from a 1-inch margin, tab stops every half inch.
constexpr unsigned Units_per_inch = 1200;
constexpr unsigned Units_per_character = 120;
constexpr unsigned Tab_stop_characters = 5;

} // namespace wp
