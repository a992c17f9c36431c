// SPDX-License-Identifier: MIT
// Turns the 80x25 cell page into terminal output: only the cells that
// changed since the last present, with cursor moves and SGR changes only
// where they are needed, into one buffer the caller writes at once. What
// changed is found here; how to write it is the cursor writer's, the
// attribute writer's and the glyph mapper's.
#pragma once

#include <array>
#include <cstddef>

#include "platform/tty/attribute_writer.h"
#include "platform/tty/cursor_writer.h"
#include "platform/tty/glyph_mapper.h"
#include "platform/tty/render_style.h"

namespace pc::tty {

class renderer {
  public:
    static constexpr std::size_t Max_output = 128 * 1024;

    renderer() { set_style(render_style{}); }

    void set_style(const render_style& style);
    // The next render clears the screen and paints every cell.
    void invalidate() { valid_ = false; }
    // Appends to `out` (room for Max_output bytes) what changes the terminal
    // from what it shows to `cells` (80x25, character then attribute) with
    // the cursor at 1-based (cursor_x, cursor_y) when `cursor_visible`.
    // `monochrome` applies the mode 7 attribute rules. Returns the length.
    std::size_t render(const unsigned char* cells, bool monochrome, int cursor_x, int cursor_y,
                       bool cursor_visible, char* out);

  private:
    void fill_sgr_table(); // sgr_of_ for the style and the monochrome rules in force
    void render_row(output_buffer& w, const unsigned char* cells, int y);
    void bridge(output_buffer& w, const unsigned char* cells, int from, int to, int y);
    render_style style_{};
    std::array<sgr_state, 256> sgr_of_{};
    std::array<unsigned char, 4000> shown_{};
    bool valid_ = false;
    bool monochrome_ = false;
    cursor_writer cursor_;
    attribute_writer attributes_;
    glyph_mapper glyphs_;
};

} // namespace pc::tty
