// SPDX-License-Identifier: MIT
// The terminal cursor as the renderer last left it: where it stands and
// whether it shows. A move or a change of visibility is written only when
// it changes something, with the shortest sequence that does it.
#pragma once

#include "platform/tty/output_buffer.h"

namespace pc::tty {

class cursor_writer {
  public:
    static constexpr int Cols = 80;

    // Moves to the 0-based cell (x, y): CHA within the row, CUP elsewhere.
    void move_to(output_buffer& w, int x, int y);
    // One character was written: the cursor is a cell further on. After
    // the last column the terminal waits to wrap, so its place is not to
    // be trusted.
    void wrote_one();
    // Characters written from the cursor on left it at column `x`.
    void now_at_column(int x) { x_ = x; }
    // The screen was cleared: the cursor stands at the top left.
    void home() { x_ = y_ = 0; }
    bool at(int x, int y) const { return x_ == x && y_ == y; }
    int x() const { return x_; }
    int y() const { return y_; }

    void hide(output_buffer& w);
    void show(output_buffer& w);
    // True when the terminal already shows the cursor this way (and, when
    // visible, at the 0-based cell (x, y)).
    bool settled(bool visible, int x, int y) const {
        return known_ && shown_ == visible && (!visible || at(x, y));
    }

  private:
    int x_ = -1, y_ = -1; // -1 when unknown
    bool shown_ = true;   // as far as we told the terminal
    bool known_ = false;  // nothing told yet
};

} // namespace pc::tty
