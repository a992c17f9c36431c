// SPDX-License-Identifier: MIT
// Inside the console core: the emulated video memory and the conio state
// shared by the files of platform/console that implement the console.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace pc::core {

constexpr int Row_bytes = Screen_cols * 2; // 160, in every mode
constexpr int Colour_pages = 8;

struct console_state {
    int mode = C80;
    int last_mode = C80;
    int page = 0;           // active display page (colour modes)
    int cols = Screen_cols; // 40 in the 40-column modes; the cell layout stays 80 wide
    int rows = Screen_rows;
    // Window and cursor, absolute 1-based.
    int winleft = 1, wintop = 1, winright = Screen_cols, winbottom = Screen_rows;
    int x = 1, y = 1;
    unsigned char attribute = 7;
    unsigned char normattr = 7;
    int cursor_start = 6, cursor_end = 7;
    std::uint64_t generation = 0;
};

extern console_state con;

bool known_mode(int mode); // 0, 1, 2, 3 or 7

// The page the console writes to and shows (4000 bytes used of it).
unsigned char* active_page();
// Marks a change for the back ends.
inline void touch() {
    ++con.generation;
}

// Fills the absolute rectangle with blanks in `attr`.
void blank(int left, int top, int right, int bottom, unsigned char attr);
// Moves the rows of the absolute rectangle up (lines > 0) or down (lines < 0)
// and blanks the rows that come in; |lines| >= height blanks all of it.
void scroll(int left, int top, int right, int bottom, int lines, unsigned char attr);
// Clears every page of the segment `mode` uses to blanks in light grey.
void clear_video_memory(int mode);

// For the test back end: the active page the video BIOS reports.
void set_active_page(int page);

} // namespace pc::core
