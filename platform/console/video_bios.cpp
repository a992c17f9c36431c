// SPDX-License-Identifier: MIT
// The video BIOS services the shell calls: mode and page query, cursor
// shape, and scrolling a rectangle of the active page.
#include <algorithm>

#include "platform/console/console_internal.h"

namespace pc {

using core::con;

namespace {

// Corners come 0-based as in CH/CL and DH/DL; like the BIOS, a lower-right
// corner past the screen is taken as the screen's edge.
void bios_scroll(int lines, int fill_attr, int top, int left, int bottom, int right, bool up) {
    right = std::min(right, con.cols - 1);
    bottom = std::min(bottom, con.rows - 1);
    if (top < 0 || left < 0 || top > bottom || left > right) return;
    lines &= 0xFF;
    int n = lines == 0 ? bottom - top + 1 : lines;
    core::scroll(left + 1, top + 1, right + 1, bottom + 1, up ? n : -n,
                 static_cast<unsigned char>(fill_attr));
}

} // namespace

video_state video_get_state() {
    return {con.mode, con.mode == MONO ? 0 : con.page};
}

void video_set_cursor_shape(int start_line, int end_line) {
    con.cursor_start = start_line & 0xFF;
    con.cursor_end = end_line & 0xFF;
    core::touch();
}

void video_scroll_up(int lines, int fill_attr, int top, int left, int bottom, int right) {
    bios_scroll(lines, fill_attr, top, left, bottom, right, true);
}

void video_scroll_down(int lines, int fill_attr, int top, int left, int bottom, int right) {
    bios_scroll(lines, fill_attr, top, left, bottom, right, false);
}

} // namespace pc
