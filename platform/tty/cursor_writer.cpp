// SPDX-License-Identifier: MIT
// Cursor moves and visibility, each written only when it changes something.
#include "platform/tty/cursor_writer.h"

namespace pc::tty {

// Keeps a copy of the terminal's cursor state so that requests it already meets write nothing.
// Moves turn 0-based cells into 1-based numbers, and the full form omits trailing defaults. Once
// wrote_one passes the last column the place is unknown, which forces a full move next.
void cursor_writer::move_to(output_buffer& w, int x, int y) {
    if (at(x, y)) return;
    w.put("\x1b[");
    if (y_ == y && y_ >= 0) {
        w.number(x + 1);
        w.put('G');
    } else {
        if (y > 0 || x > 0) {
            w.number(y + 1);
            if (x > 0) {
                w.put(';');
                w.number(x + 1);
            }
        }
        w.put('H');
    }
    x_ = x;
    y_ = y;
}

void cursor_writer::wrote_one() {
    if (++x_ >= Cols) x_ = y_ = -1;
}

void cursor_writer::hide(output_buffer& w) {
    if (shown_ || !known_) w.put("\x1b[?25l");
    shown_ = false;
    known_ = true;
}

void cursor_writer::show(output_buffer& w) {
    // The first call writes even though shown_ starts true, because known_ is still false.
    if (!shown_ || !known_) w.put("\x1b[?25h");
    shown_ = true;
    known_ = true;
}

} // namespace pc::tty
