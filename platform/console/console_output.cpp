// SPDX-License-Identifier: MIT
// conio text output: characters at the cursor in the current attribute,
// with wrapping, scrolling of the window, and the colour setters.
#include <cstdarg>
#include <cstdio>

#include "platform/console/console_internal.h"

namespace pc {

using core::con;

namespace {

constexpr int Cprintf_bytes = 2048; // more than a whole screen of text

void line_feed() {
    if (con.y < con.winbottom)
        ++con.y;
    else
        core::scroll(con.winleft, con.wintop, con.winright, con.winbottom, 1, con.attribute);
}

// One character cell at the cursor; past the right edge the cursor goes to
// the next row, and past the last row the window scrolls up.
void write_cell(unsigned char c) {
    unsigned char* cell = core::active_page() + (con.y - 1) * core::Row_bytes + (con.x - 1) * 2;
    cell[0] = c;
    cell[1] = con.attribute;
    if (con.x < con.winright) {
        ++con.x;
    } else {
        con.x = con.winleft;
        line_feed();
    }
}

} // namespace

int putch(int c) {
    unsigned char byte = static_cast<unsigned char>(c);
    switch (byte) {
    case 7:
        bell();
        return c;
    case 8:
        if (con.x > con.winleft) --con.x;
        break;
    case 10:
        line_feed();
        break;
    case 13:
        con.x = con.winleft;
        break;
    default:
        write_cell(byte);
        break;
    }
    core::touch();
    return c;
}

int cputs(const char* s) {
    int last = 0;
    for (; *s; ++s)
        last = putch(static_cast<unsigned char>(*s));
    return last;
}

int cprintf(const char* format, ...) {
    char text[Cprintf_bytes];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return n;
    if (n >= Cprintf_bytes) n = Cprintf_bytes - 1;
    for (int i = 0; i < n; ++i)
        putch(static_cast<unsigned char>(text[i]));
    return n;
}

void clrscr() {
    core::blank(con.winleft, con.wintop, con.winright, con.winbottom, con.attribute);
    con.x = con.winleft;
    con.y = con.wintop;
}

void clreol() {
    core::blank(con.x, con.y, con.winright, con.y, con.attribute);
}

void textcolor(int colour) {
    con.attribute = static_cast<unsigned char>((con.attribute & 0x70) | (colour & 0x8F));
}

void textbackground(int colour) {
    con.attribute = static_cast<unsigned char>((con.attribute & 0x8F) | ((colour << 4) & 0x70));
}

void textattr(int attribute) {
    con.attribute = static_cast<unsigned char>(attribute);
}

} // namespace pc
