// SPDX-License-Identifier: MIT
// The text cursor: hidden everywhere except while a line is edited.
#include "screen/screen.h"

void CursorOff() {
    pc::video_set_cursor_shape(0x20, 0x20);
}

void CursorOn() {
    pc::video_set_cursor_shape(7, 8);
}
