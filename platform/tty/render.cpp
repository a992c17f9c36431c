// SPDX-License-Identifier: MIT
// The cell renderer: a diff of the page against what the terminal shows,
// row by row, written through the cursor, attribute and glyph writers.
#include "platform/tty/render.h"

#include <cstring>

namespace pc::tty {
namespace {

constexpr int Cols = 80, Rows = 25;

} // namespace

void render_style::set_acsc(std::string_view acsc) {
    line_drawing.fill(0);
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        unsigned char letter = static_cast<unsigned char>(acsc[i]);
        if (letter < 128) line_drawing[letter] = acsc[i + 1];
    }
}

void renderer::set_style(const render_style& style) {
    style_ = style;
    glyphs_.set_style(style);
    fill_sgr_table();
    valid_ = false;
}

void renderer::fill_sgr_table() {
    for (int a = 0; a < 256; ++a)
        sgr_of_[a] = sgr_for(static_cast<unsigned char>(a), style_.colours, monochrome_);
}

// A short run of unchanged cells between two changed ones on a row is
// cheaper to write again than to jump over, when it needs no other colours
// and only plain characters.
void renderer::bridge(output_buffer& w, const unsigned char* cells, int from, int to, int y) {
    const int gap = to - from;
    const int jump = 3 + (to + 1 >= 10 ? 2 : 1); // CSI n G
    if (gap > jump || glyphs_.in_line_drawing() || !attributes_.known()) return;
    for (int x = from; x < to; ++x) {
        const int i = (y * Cols + x) * 2;
        const sgr_state& s = sgr_of_[cells[i + 1]];
        if (s.hidden || !(s == attributes_.current()) || cells[i] < 0x20 || cells[i] > 0x7E) return;
    }
    for (int x = from; x < to; ++x)
        w.put(static_cast<char>(cells[(y * Cols + x) * 2]));
    cursor_.now_at_column(to);
}

void renderer::render_row(output_buffer& w, const unsigned char* cells, int y) {
    unsigned char* row = shown_.data() + y * Cols * 2;
    const unsigned char* wanted = cells + y * Cols * 2;
    if (valid_ && !style_.delete_character.empty() &&
        std::memcmp(wanted, row + 2, (Cols - 1) * 2) == 0 &&
        std::memcmp(wanted, row, Cols * 2) != 0) {
        // The row moved one cell left: let the terminal move it, then write
        // only what came in at the right.
        cursor_.move_to(w, 0, y);
        w.put(style_.delete_character);
        std::memmove(row, row + 2, (Cols - 1) * 2);
        row[(Cols - 1) * 2] = static_cast<unsigned char>(wanted[(Cols - 1) * 2] ^ 1);
    }
    // Most presents change a row or two: the others are passed over whole.
    if (valid_ && std::memcmp(wanted, row, Cols * 2) == 0) return;
    for (int x = 0; x < Cols; ++x) {
        const int i = x * 2;
        if (valid_ && wanted[i] == row[i] && wanted[i + 1] == row[i + 1]) continue;
        if (cursor_.y() == y && cursor_.x() >= 0 && cursor_.x() < x)
            bridge(w, cells, cursor_.x(), x, y);
        cursor_.move_to(w, x, y);
        sgr_state s = sgr_of_[wanted[i + 1]];
        const bool hidden = s.hidden;
        s.hidden = false;
        attributes_.set(w, s);
        glyphs_.put(w, hidden ? ' ' : wanted[i]);
        cursor_.wrote_one();
    }
}

std::size_t renderer::render(const unsigned char* cells, bool monochrome, int cursor_x,
                             int cursor_y, bool cursor_visible, char* out) {
    if (monochrome != monochrome_) {
        monochrome_ = monochrome;
        fill_sgr_table();
        valid_ = false;
    }
    const bool cells_changed = !valid_ || std::memcmp(cells, shown_.data(), shown_.size()) != 0;
    const int want_x = cursor_x - 1, want_y = cursor_y - 1;
    if (want_x < 0 || want_x >= Cols || want_y < 0 || want_y >= Rows) cursor_visible = false;
    if (!cells_changed && cursor_.settled(cursor_visible, want_x, want_y)) return 0;

    output_buffer w{out, Max_output};
    if (cells_changed) cursor_.hide(w);
    if (!valid_) {
        w.put("\x1b[0m\x1b[H\x1b[2J");
        attributes_.reset_to_default();
        cursor_.home();
    }
    if (cells_changed) {
        for (int y = 0; y < Rows; ++y)
            render_row(w, cells, y);
        glyphs_.end(w);
        std::memcpy(shown_.data(), cells, shown_.size());
        valid_ = true;
    }
    if (cursor_visible) {
        cursor_.move_to(w, want_x, want_y);
        cursor_.show(w);
    } else {
        cursor_.hide(w);
    }
    return w.length;
}

} // namespace pc::tty
