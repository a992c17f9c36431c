// SPDX-License-Identifier: MIT
// How a terminal is written to: its colours, its character set for the
// PC's glyphs, and the sequences it has for line drawing and for deleting
// a character.
#pragma once

#include <array>
#include <string_view>

namespace pc::tty {

enum class glyph_set { utf8, line_drawing, ascii };

struct render_style {
    int colours = 16; // 0: monochrome rules; 8: bright by bold; 16 or more: SGR 90-97
    glyph_set glyphs = glyph_set::utf8;
    std::string_view enter_line_drawing = "\x1b(0"; // smacs
    std::string_view exit_line_drawing = "\x1b(B";  // rmacs
    // Deletes the character under the cursor, moving the rest of the row
    // left (dch1); empty where the terminal has none. A row that moved one
    // cell left, as the running line does, then costs a few bytes.
    std::string_view delete_character;
    // The terminal's character for each VT100 line-drawing letter (from
    // acsc); 0 where it has none.
    std::array<char, 128> line_drawing{};
    // Fills line_drawing from a terminfo acsc string (pairs of letter, char).
    void set_acsc(std::string_view acsc);
};

} // namespace pc::tty
