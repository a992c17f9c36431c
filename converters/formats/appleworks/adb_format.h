// SPDX-License-Identifier: MIT
// The AppleWorks data base file: a header (a length word, fixed fields, then
// one 22-byte name per category), 600 bytes for each report format, the
// standard-values record, one record per entry, and $FF $FF.
#pragma once

#include <cstddef>

namespace adb {

// The header. Its first word counts the bytes after itself.
constexpr std::size_t Fixed_header = 357; // the bytes before the first name
constexpr std::size_t Name_entry = 22;    // a length byte, 20 characters, a spare byte
constexpr std::size_t Name_length = 20;
constexpr std::size_t Categories_at = 35;
constexpr std::size_t Records_at = 36; // a word; in 3.0 files bit 15 is a flag
constexpr unsigned Record_count_mask = 0x7FFF;
constexpr std::size_t Reports_at = 38;
constexpr std::size_t Min_version_at = 218; // 0, or 30 for files only 3.0 reads
constexpr std::size_t Report_size = 600;

// Screen layout, as AppleWorks 3.0 keeps it (written for new files).
constexpr std::size_t Srl_cursor_at = 30;      // 1: Return goes in category order
constexpr std::size_t Mrl_cursor_at = 31;      // 'D': Return goes down
constexpr std::size_t Display_at = 34;         // '/': the multiple record layout
constexpr std::size_t Mrl_widths_at = 42;      // 30 column widths
constexpr std::size_t Mrl_order_at = 78;       // 30 category numbers, from 1
constexpr std::size_t Srl_columns_at = 114;    // 30 horizontal positions
constexpr std::size_t Srl_rows_at = 150;       // 30 vertical positions
constexpr std::size_t Srl_order_at = 186;      // 30 category numbers, from 1
constexpr std::size_t Mrl_categories_at = 222; // categories shown in the multiple layout
constexpr std::size_t Layout_slots = 30;

// Control bytes inside a record.
constexpr unsigned char Longest_value = 0x7F; // $01-$7F: that many bytes of a value
constexpr unsigned char Skip_base = 0x80;     // $81-$FE: skip (byte - $80) categories
constexpr unsigned char End_of_record = 0xFF;
constexpr unsigned End_of_file = 0xFFFF; // in place of a record's length word

// What AppleWorks holds.
constexpr std::size_t Max_categories = 30;
constexpr unsigned Max_records = 0x7FFF;

} // namespace adb
