// SPDX-License-Identifier: MIT
// The PC's glyphs (code page 437) in the terminal's character set: UTF-8,
// the VT100 line-drawing set where the terminal has it, or plain ASCII
// stand-ins. The line-drawing set is a mode of the terminal, entered and
// left only where the glyphs need it.
#pragma once

#include <array>

#include "platform/tty/output_buffer.h"
#include "platform/tty/render_style.h"

namespace pc::tty {

class glyph_mapper {
  public:
    glyph_mapper() { set_style(render_style{}); }
    void set_style(const render_style& style);
    // Writes the glyph of code `c`.
    void put(output_buffer& w, unsigned char c);
    // Leaves the line-drawing set, if in it (at the end of a present).
    void end(output_buffer& w) { line_drawing(w, false); }
    bool in_line_drawing() const { return in_line_drawing_; }

  private:
    void line_drawing(output_buffer& w, bool on);
    render_style style_{};
    std::array<std::array<char, 4>, 256> utf8_{};
    std::array<unsigned char, 256> utf8_length_{};
    bool in_line_drawing_ = false;
};

} // namespace pc::tty
