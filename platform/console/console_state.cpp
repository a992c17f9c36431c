// SPDX-License-Identifier: MIT
// The console state: mode, window, cursor and the view the back ends take
// of it; and the cell operations the rest of the console core builds on.
#include <cstring>

#include "platform/console/console_internal.h"

namespace pc {
namespace core {

console_state con;

bool known_mode(int mode) {
    return mode == BW40 || mode == C40 || mode == BW80 || mode == C80 || mode == MONO;
}

namespace {

// What a BIOS mode set does: the mode's geometry, page 0, memory cleared,
// the conio window and colours back to their defaults, cursor home.
void set_mode(int mode) {
    con.mode = mode;
    con.cols = (mode == BW40 || mode == C40) ? 40 : Screen_cols;
    con.rows = Screen_rows;
    con.page = 0;
    con.winleft = 1;
    con.wintop = 1;
    con.winright = con.cols;
    con.winbottom = con.rows;
    con.x = 1;
    con.y = 1;
    con.attribute = 7;
    con.normattr = 7;
    con.cursor_start = mode == MONO ? 11 : 6;
    con.cursor_end = mode == MONO ? 12 : 7;
    clear_video_memory(mode);
    touch();
}

} // namespace

void blank(int left, int top, int right, int bottom, unsigned char attr) {
    unsigned char* page = active_page();
    for (int y = top; y <= bottom; ++y) {
        unsigned char* cell = page + (y - 1) * Row_bytes + (left - 1) * 2;
        for (int x = left; x <= right; ++x, cell += 2) {
            cell[0] = ' ';
            cell[1] = attr;
        }
    }
    touch();
}

void scroll(int left, int top, int right, int bottom, int lines, unsigned char attr) {
    int height = bottom - top + 1;
    int n = lines < 0 ? -lines : lines;
    if (lines == 0 || n >= height) {
        blank(left, top, right, bottom, attr);
        return;
    }
    unsigned char* page = active_page();
    std::size_t width_bytes = static_cast<std::size_t>(right - left + 1) * 2;
    auto row = [&](int y) { return page + (y - 1) * Row_bytes + (left - 1) * 2; };
    if (lines > 0) {
        for (int y = top; y + n <= bottom; ++y)
            std::memcpy(row(y), row(y + n), width_bytes);
        blank(left, bottom - n + 1, right, bottom, attr);
    } else {
        for (int y = bottom; y - n >= top; --y)
            std::memcpy(row(y), row(y - n), width_bytes);
        blank(left, top, right, top + n - 1, attr);
    }
}

void set_active_page(int page) {
    if (page < 0 || page >= Colour_pages) return;
    con.page = page;
    touch();
}

} // namespace core

using core::con;

void gettextinfo(text_info* r) {
    r->winleft = static_cast<unsigned char>(con.winleft);
    r->wintop = static_cast<unsigned char>(con.wintop);
    r->winright = static_cast<unsigned char>(con.winright);
    r->winbottom = static_cast<unsigned char>(con.winbottom);
    r->attribute = con.attribute;
    r->normattr = con.normattr;
    r->currmode = static_cast<unsigned char>(con.mode);
    r->screenheight = static_cast<unsigned char>(con.rows);
    r->screenwidth = static_cast<unsigned char>(con.cols);
    r->curx = static_cast<unsigned char>(con.x - con.winleft + 1);
    r->cury = static_cast<unsigned char>(con.y - con.wintop + 1);
}

// -1 (the DOS library's LASTMODE) goes back to the mode before the last switch.
void textmode(int mode) {
    if (mode == -1) mode = con.last_mode;
    if (!core::known_mode(mode)) return;
    con.last_mode = con.mode;
    core::set_mode(mode);
}

void window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > con.cols || bottom > con.rows) return;
    if (left > right || top > bottom) return;
    con.winleft = left;
    con.wintop = top;
    con.winright = right;
    con.winbottom = bottom;
    con.x = left;
    con.y = top;
    core::touch();
}

void gotoxy(int x, int y) {
    int ax = con.winleft + x - 1;
    int ay = con.wintop + y - 1;
    if (x < 1 || y < 1 || ax > con.winright || ay > con.winbottom) return;
    con.x = ax;
    con.y = ay;
    core::touch();
}

int wherex() {
    return con.x - con.winleft + 1;
}
int wherey() {
    return con.y - con.wintop + 1;
}

namespace console {

const unsigned char* visible_page() {
    return core::active_page();
}
int mode() {
    return con.mode;
}
int cursor_x() {
    return con.x;
}
int cursor_y() {
    return con.y;
}
bool cursor_visible() {
    return (con.cursor_start & 0x20) == 0;
}
// Parts of the shell write video memory directly through Page_start, past
// every conio call; a copy of the visible page catches those changes too.
std::uint64_t generation() {
    static unsigned char seen[Screen_rows * core::Row_bytes];
    static const unsigned char* seen_page = nullptr;
    const unsigned char* page = core::active_page();
    if (page != seen_page || std::memcmp(seen, page, sizeof seen) != 0) {
        std::memcpy(seen, page, sizeof seen);
        if (seen_page) ++con.generation;
        seen_page = page;
    }
    return con.generation;
}

void reset(int mode) {
    if (!core::known_mode(mode)) mode = C80;
    std::uint64_t generation = con.generation;
    con = core::console_state{};
    con.generation = generation;
    con.last_mode = mode;
    core::clear_video_memory(MONO);
    core::clear_video_memory(C80);
    core::set_mode(mode);
}

} // namespace console
} // namespace pc
