// SPDX-License-Identifier: MIT
#include "formats/appleworks/adb_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/appleworks/adb_format.h"

namespace conv {

namespace {

// The single-record layout: one category a line from screen line 7 down, a
// second column at 41 after 15 of them.
constexpr unsigned Srl_first_row = 7, Srl_rows = 15, Srl_second_column = 41;

// What AppleWorks keeps in the column widths nobody uses (as real files show).
constexpr unsigned char Unused_width = 16;

} // namespace

void adb_writer::begin(const std::vector<std::string>& names, unsigned records,
                       const std::vector<unsigned>& widths) {
    std::size_t n = names.size();
    std::size_t size = adb::Fixed_header + adb::Name_entry * n;
    std::vector<unsigned char> h(size);
    h[0] = static_cast<unsigned char>((size - 2) & 0xFF);
    h[1] = static_cast<unsigned char>((size - 2) >> 8);
    h[adb::Srl_cursor_at] = 1;
    h[adb::Mrl_cursor_at] = 'D';
    h[adb::Display_at] = '/';
    h[adb::Categories_at] = static_cast<unsigned char>(n);
    h[adb::Records_at] = static_cast<unsigned char>(records & 0xFF);
    h[adb::Records_at + 1] = static_cast<unsigned char>(records >> 8 & 0x7F);
    h[adb::Reports_at] = 0;
    h[adb::Min_version_at] = 0;
    h[adb::Mrl_categories_at] = static_cast<unsigned char>(n);
    for (std::size_t i = 0; i < adb::Layout_slots; ++i) {
        unsigned width = i < n && i < widths.size() ? widths[i] : Unused_width;
        h[adb::Mrl_widths_at + i] = static_cast<unsigned char>(std::clamp(width, 3u, 30u));
        h[adb::Mrl_order_at + i] = static_cast<unsigned char>(i + 1);
    }
    // The places are kept in screen order, top to bottom, then left to right.
    std::array<std::array<unsigned, 3>, adb::Layout_slots> places{};
    for (std::size_t i = 0; i < n; ++i)
        places[i] = {static_cast<unsigned>(Srl_first_row + i % Srl_rows),
                     i < Srl_rows ? 1u : Srl_second_column, static_cast<unsigned>(i + 1)};
    std::sort(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        h[adb::Srl_rows_at + i] = static_cast<unsigned char>(places[i][0]);
        h[adb::Srl_columns_at + i] = static_cast<unsigned char>(places[i][1]);
        h[adb::Srl_order_at + i] = static_cast<unsigned char>(places[i][2]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = adb::Fixed_header + adb::Name_entry * i;
        std::size_t length = std::min(names[i].size(), adb::Name_length);
        h[at] = static_cast<unsigned char>(length);
        std::copy_n(names[i].begin(), length, h.begin() + static_cast<std::ptrdiff_t>(at + 1));
    }
    out_.put(h.data(), h.size());
    // The standard values: none.
    out_.put_word(1);
    out_.put(adb::End_of_record);
}

void adb_writer::finish() {
    out_.put_word(adb::End_of_file);
}

} // namespace conv
