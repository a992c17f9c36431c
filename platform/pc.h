// SPDX-License-Identifier: MIT
// PC services the shell was written for: the text console (video memory,
// windows, conio output), the video BIOS, the BIOS data area, the keyboard,
// the timer and the speaker. Coordinates are 1-based, as in conio.
//
// The console core (platform/console) keeps the cells; a back end (the real
// terminal in platform/tty, or the virtual one in platform/testing) shows
// them and supplies keys, time and sound.
#pragma once

#include <cstdint>

namespace pc {

// Text modes, as the video BIOS numbers them.
enum text_mode : int { BW40 = 0, C40 = 1, BW80 = 2, C80 = 3, MONO = 7 };

// The console state record, field for field as conio has it.
struct text_info {
    unsigned char winleft;
    unsigned char wintop;
    unsigned char winright;
    unsigned char winbottom;
    unsigned char attribute;
    unsigned char normattr;
    unsigned char currmode;
    unsigned char screenheight;
    unsigned char screenwidth;
    unsigned char curx;
    unsigned char cury;
};

constexpr int Screen_cols = 80;
constexpr int Screen_rows = 25;
constexpr unsigned Colour_segment = 0xB800; // 8 pages of 4000 bytes, 4096 apart
constexpr unsigned Mono_segment = 0xB000;   // one page
constexpr unsigned Page_bytes = 4096;

// Emulated video memory: a pointer to the byte at segment:offset inside the
// colour pages (0xB800) or the monochrome page (0xB000). Cell (x, y) of a
// page lies at ((y - 1) * 80 + x - 1) * 2: character byte, then attribute.
// Returns nullptr for an address outside video memory.
unsigned char* video_memory(unsigned segment, unsigned offset);

// --- conio ------------------------------------------------------------
void gettextinfo(text_info* r);
void textmode(int mode);
void window(int left, int top, int right, int bottom);
void gotoxy(int x, int y);
int wherex();
int wherey();
int putch(int c);
int cputs(const char* s);
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void clrscr();
void clreol();
void textcolor(int colour);
void textbackground(int colour);
void textattr(int attribute);
int gettext(int left, int top, int right, int bottom, void* dest);
int puttext(int left, int top, int right, int bottom, const void* source);
int movetext(int left, int top, int right, int bottom, int destleft, int desttop);

// --- video BIOS (int 10h) -------------------------------------------------
struct video_state {
    int mode; // current video mode (AH=0Fh: AL)
    int page; // active display page (BH)
};
video_state video_get_state();
// Cursor shape (AH=01h): start 0x20 hides the cursor.
void video_set_cursor_shape(int start_line, int end_line);
// Scroll a rectangle of the active page up (AH=06h) or down (AH=07h) by
// `lines` lines (0 blanks it), filling with blanks in `fill_attr`. Corners
// are 0-based rows and columns, as in CH/CL and DH/DL.
void video_scroll_up(int lines, int fill_attr, int top, int left, int bottom, int right);
void video_scroll_down(int lines, int fill_attr, int top, int left, int bottom, int right);

// --- BIOS data area ------------------------------------------------------
// The keyboard shift-flag byte at 0040:0017; bit 3 (0x08) is set while Alt
// is held (where the terminal can tell).
unsigned char shift_flags();
constexpr unsigned char Shift_alt = 0x08;

// --- keyboard ----------------------------------------------------------------
// getch waits for a key without echo; an extended key reads as 0, then its
// scan code. kbhit is non-zero while a key waits; it only looks and returns
// at once (it shows nothing: what was drawn appears at the next wait).
int getch();
int kbhit();
// Gives the rest of the moment away, as a DOS program does at the idle
// interrupt: shows the screen, then waits until a key arrives or the timer
// next ticks. A loop that waits for a key while it does other work calls
// it whenever kbhit says no, so it neither spins nor leaves its drawing unseen.
void idle();

// While the program is busy with something the screen does not follow (a
// converter at work): waits up to `timeout_ms` (-1: no limit) for `fd`
// (-1: none) to become readable, and throws away every key typed
// meanwhile, or waiting from before, since the user cannot see what it
// would do. Returns at once when Esc is among them.
enum class busy_result { timeout, ready, esc };
busy_result wait_busy(int fd, int timeout_ms);

// Scan codes of the extended keys the shell reads.
namespace scan {
constexpr int F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67,
              F10 = 68;
constexpr int Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
              Ins = 82, Del = 83;
constexpr int Shift_F1 = 84, Ctrl_F1 = 94, Alt_F1 = 104; // + 0..9 for F1..F10
} // namespace scan

// --- timer and speaker -------------------------------------------------
// Timer ticks since start, about 18.2 a second, as a signed 32-bit value.
std::int32_t clock();
// Presents the screen, then waits.
void delay(unsigned milliseconds);
void sound(unsigned hertz);
void nosound();

// --- the terminal ------------------------------------------------------------
// Takes the terminal and shows the console on it (the real back end; the
// test back end does nothing). The terminal is given back however the
// program ends: normal exit, exit() from anywhere, a fatal signal. Call
// once, first thing in main.
void open_terminal();
// Gives the terminal back now (idempotent); standard error written while
// the screen was ours is replayed after it.
void close_terminal();

// --- for the back ends ---------------------------------------------------
// What a back end needs from the console core to show it.
namespace console {
// The cells of the page the current mode shows (4000 bytes).
const unsigned char* visible_page();
int mode();
// The conio cursor in absolute 1-based screen coordinates, and whether the
// cursor shape makes it visible.
int cursor_x();
int cursor_y();
bool cursor_visible();
// Bumped on every change of cells, mode or cursor; a back end may skip a
// present when it has not moved.
std::uint64_t generation();
// Resets the console to a fresh 80x25 screen in `mode` (blank cells in
// light grey on black, whole-screen window, cursor shown). Back ends call
// it when they start.
void reset(int mode);
} // namespace console

// Implemented by the back end: rings the terminal bell (putch of 7).
void bell();

} // namespace pc
