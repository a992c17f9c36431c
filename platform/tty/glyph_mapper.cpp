// SPDX-License-Identifier: MIT
// Code page 437 glyphs as UTF-8, VT100 line drawing or ASCII.
#include "platform/tty/glyph_mapper.h"

#include "platform/tty/cp437.h"

namespace pc::tty {

// Writes CP437 glyphs in the style's character set. set_style encodes all 256 codes once, so put
// only copies bytes; it also clears the mode flag without writing, and so expects the terminal to
// be out of line drawing. In that set, a code without a letter or a mapped character falls back to
// ASCII.
void glyph_mapper::set_style(const render_style& style) {
    style_ = style;
    for (int code = 0; code < 256; ++code)
        utf8_length_[code] = static_cast<unsigned char>(
            utf8_encode(cp437_to_unicode(static_cast<unsigned char>(code)), utf8_[code].data()));
    in_line_drawing_ = false;
}

void glyph_mapper::line_drawing(output_buffer& w, bool on) {
    if (on == in_line_drawing_) return;
    w.put(on ? style_.enter_line_drawing : style_.exit_line_drawing);
    in_line_drawing_ = on;
}

void glyph_mapper::put(output_buffer& w, unsigned char c) {
    switch (style_.glyphs) {
    case glyph_set::utf8:
        w.put(std::string_view(utf8_[c].data(), utf8_length_[c]));
        return;
    case glyph_set::line_drawing: {
        const char letter = cp437_to_acs(c);
        const char shown = letter ? style_.line_drawing[static_cast<unsigned char>(letter)] : 0;
        if (shown) {
            line_drawing(w, true);
            w.put(shown);
            return;
        }
        break;
    }
    case glyph_set::ascii:
        break;
    }
    // In line-drawing mode an ASCII letter such as q would show as a line, so the mode is left
    // first.
    line_drawing(w, false);
    w.put(cp437_to_ascii(c));
}

} // namespace pc::tty
