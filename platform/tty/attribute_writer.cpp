// SPDX-License-Identifier: MIT
// PC attributes as SGR states, and the fewest codes from one state to the next.
#include "platform/tty/attribute_writer.h"

namespace pc::tty {
namespace {

// PC colour numbers are BGR, ANSI ones RGB: swap the red and blue bits.
constexpr int ansi_colour(int pc) {
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

} // namespace

sgr_state sgr_for(unsigned char a, int colours, bool monochrome) {
    sgr_state s;
    int fg = a & 7, bg = (a >> 4) & 7;
    s.blink = (a & 0x80) != 0;
    if (monochrome || colours <= 0) {
        // The monochrome adapter: black on grey is reverse video, black on
        // black shows nothing, blue foreground is underlined, bit 3 is bright.
        // Backgrounds it has no use for are shown by how light they are: a
        // light one (green, cyan, brown) is reverse video too, so that a
        // cursor bar or a chosen item stands out among bright text. Yellow
        // (and brown) is underlined as well: it is what marks a selected
        // file, a header and a hot letter where there are colours.
        if (fg == 0 && bg == 0) {
            s.hidden = true;
            s.blink = false;
            return s;
        }
        s.reverse = (bg == 7 && fg == 0) || bg == 2 || bg == 3 || bg == 6;
        s.underline = fg == 1 || fg == 6;
        s.bold = (a & 8) != 0;
        return s;
    }
    bool bright = (a & 8) != 0;
    if (colours >= 16)
        s.foreground = (bright ? 90 : 30) + ansi_colour(fg);
    else {
        s.foreground = 30 + ansi_colour(fg);
        s.bold = bright;
    }
    s.background = 40 + ansi_colour(bg);
    return s;
}

void attribute_writer::set(output_buffer& w, const sgr_state& s) {
    if (known_ && s == current_) return;
    const sgr_state& was = current_;
    const bool reset = !known_ || (was.bold && !s.bold) || (was.underline && !s.underline) ||
                       (was.blink && !s.blink) || (was.reverse && !s.reverse) ||
                       (was.foreground >= 0 && s.foreground < 0) ||
                       (was.background >= 0 && s.background < 0);
    w.put("\x1b[");
    bool first = true;
    auto code = [&](int c) {
        if (!first) w.put(';');
        w.number(c);
        first = false;
    };
    if (reset) code(0);
    if (s.bold && (reset || !was.bold)) code(1);
    if (s.underline && (reset || !was.underline)) code(4);
    if (s.blink && (reset || !was.blink)) code(5);
    if (s.reverse && (reset || !was.reverse)) code(7);
    if (s.foreground >= 0 && (reset || s.foreground != was.foreground)) code(s.foreground);
    if (s.background >= 0 && (reset || s.background != was.background)) code(s.background);
    w.put('m');
    current_ = s;
    known_ = true;
}

} // namespace pc::tty
