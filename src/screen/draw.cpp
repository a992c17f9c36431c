// SPDX-License-Identifier: MIT
// Drawing primitives: frames, panel separator lines, attribute-only cell
// changes, sheets with a shadow, and saving the rectangle a pop-up covers.
#include "screen/cells.h"
#include "screen/screen.h"

namespace {

struct frame_chars {
    unsigned char horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
};

// 0 single (pull-down menus), 1 double (panels and dialogs).
constexpr frame_chars Frame_style[2] = {
    {196, 179, 218, 191, 192, 217},
    {205, 186, 201, 187, 200, 188},
};

// Bytes a rectangle takes in Screen.save_area, or -1 when it is not a rectangle on
// the screen or does not fit.
int RectBytes(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > pc::Screen_cols || bottom > pc::Screen_rows ||
        left > right || top > bottom)
        return -1;
    int bytes = (right - left + 1) * (bottom - top + 1) * 2;
    return bytes <= Save_area_bytes ? bytes : -1;
}

} // namespace

void MakeFrame(int type) {
    const frame_chars& f = Frame_style[type == 0 ? 0 : 1];
    pc::text_info info;
    pc::gettextinfo(&info);
    const int attr = info.attribute;
    const int width = info.winright - info.winleft + 1;
    const int height = info.winbottom - info.wintop + 1;

    // Edges straight into video memory; the sides overwrite the corner cells.
    for (int i = 0; i < width; ++i) {
        screen_cells::Put(info.winleft + i, info.wintop, f.horizontal, attr);
        screen_cells::Put(info.winleft + i, info.winbottom, f.horizontal, attr);
    }
    for (int j = 0; j < height; ++j) {
        screen_cells::Put(info.winleft, info.wintop + j, f.vertical, attr);
        screen_cells::Put(info.winright, info.wintop + j, f.vertical, attr);
    }

    // Corners through the console, with the window one row taller so that
    // the bottom-right corner does not scroll it. A window that already ends
    // on the last screen row cannot grow: that corner goes in directly.
    const bool can_grow = info.winbottom < pc::Screen_rows;
    pc::window(info.winleft, info.wintop, info.winright, info.winbottom + (can_grow ? 1 : 0));
    pc::gotoxy(1, 1);
    pc::putch(f.top_left);
    pc::gotoxy(width, 1);
    pc::putch(f.top_right);
    pc::gotoxy(1, height);
    pc::putch(f.bottom_left);
    if (can_grow) {
        pc::gotoxy(width, height);
        pc::putch(f.bottom_right);
    } else {
        screen_cells::Put(info.winright, info.winbottom, f.bottom_right, attr);
    }
    pc::window(info.winleft, info.wintop, info.winright, info.winbottom);
}

void HLine(int row, int startcol, int fincol) {
    pc::gotoxy(startcol, row);
    pc::putch(199);
    for (int col = startcol + 1; col < fincol; ++col)
        pc::putch(196);
    pc::putch(182);
}

void VLine(int col, int startrow, int finrow) {
    pc::gotoxy(col, startrow);
    pc::putch(209);
    pc::gotoxy(col, startrow + 1);
    pc::putch(179);
    pc::gotoxy(col, finrow);
    pc::putch(193);
}

void ChAttr(int col, int row, int attr) {
    screen_cells::SetAttr(col, row, attr);
}

void ChLineAttr(int y, int x1, int len, int attr) {
    pc::text_info info;
    pc::gettextinfo(&info);
    const int row = info.wintop + y - 1;
    const int first = info.winleft + x1 - 1;
    for (int x = first; x < first + len; ++x)
        screen_cells::SetAttr(x, row, attr);
}

void Shadow(int x, int y) {
    screen_cells::SetAttr(x, y, palette::Shadow);
}

void MakeSheet(int left, int top, int right, int bottom, int bkcolor) {
    const saved_console saved = SaveConsole();
    pc::window(left, top, right, bottom);
    pc::textbackground(bkcolor);
    pc::clrscr();
    pc::window(1, 1, pc::Screen_cols, pc::Screen_rows);
    for (int x = left + 2; x <= right + 2; ++x)
        Shadow(x, bottom + 1);
    for (int y = top + 1; y <= bottom; ++y) {
        Shadow(right + 1, y);
        Shadow(right + 2, y);
    }
    RestoreConsole(saved);
}

void SaveRect(int left, int top, int right, int bottom) {
    if (Screen.save_area == nullptr || RectBytes(left, top, right, bottom) < 0) return;
    pc::gettext(left, top, right, bottom, Screen.save_area);
}

void RestoreRect(int left, int top, int right, int bottom) {
    if (Screen.save_area == nullptr || RectBytes(left, top, right, bottom) < 0) return;
    pc::puttext(left, top, right, bottom, Screen.save_area);
}

saved_console SaveConsole() {
    saved_console s;
    pc::gettextinfo(&s.info);
    return s;
}

void RestoreConsole(const saved_console& s) {
    pc::window(s.info.winleft, s.info.wintop, s.info.winright, s.info.winbottom);
    pc::textattr(s.info.attribute);
    pc::gotoxy(s.info.curx, s.info.cury);
}
