// SPDX-License-Identifier: MIT
// The running line on row 24: hints that move in from the right one
// character at a time while the shell waits for a key, and the idle count
// that replays the demonstration pages now and then.
#include <cstring>
#include <string_view>

#include "app/app.h"
#include "screen/cells.h"

namespace {

constexpr unsigned char White_next = 9; // the following characters are white
constexpr unsigned char Blink_next = 8; // ... and blink
constexpr int Plain_colour = palette::Running_line;
constexpr int Bright_colour = palette::Running_line_bright;
constexpr int Blink_bit = palette::Blink;
constexpr int Ticks_per_move = 3; // about six characters a second
constexpr int Line_row = 24;

} // namespace

// The demonstration edition's line: a blank returns the colour to cyan, so
// \t (9) lights up one word and \t\b (9, 8) makes it blink; \x1a is the
// arrow. Each hint is followed by the blanks that space it from the next.
extern const std::string_view Running_line =
    "  !!! \t\bLook \t\bhere \x1a\x1a\x1a                       "
    "This is the \tdemo version of \tBivert \tv1.0.        "
    "Press \t\bF2 to see all the information concerning this program.                       "
    "Press \t\bF3 to enter auto-demo mode.                        "
    "If you need a detailed description see the file  \tbvdemo.doc."
    // blanks to let the last hint scroll off
    "                                                                                ";

void LookWatch() {
    const std::int32_t now = pc::clock();
    if (now >= App.running.next_move_at) {
        App.running.next_move_at = now + Ticks_per_move;
        App.running.move_due = 1;
    }
}

void TimeDispatcher() {
    if (App.running.move_due == 1) {
        RunLine();
        App.running.move_due = 0;
    }
}

namespace {

// The full edition's line, with the same marks: \t (9) lights up, \b (8)
// blinks, \x1a is the arrow.
constexpr char Running_line_full[] =
    "  !!! \t\bLook \t\bhere \x1a\x1a\x1a                       "
    "This is the \tfull edition of \tBivert \tv1.0.        "
    "Press \t\bF2 to see all the information concerning this program.                       "
    "Press \t\bF3 to enter auto-demo mode.                        "
    "For a detailed description type  \tman bivert  at the prompt."
    "                                                                                ";

std::string_view LineOfEdition() {
    if (Full_edition) return {Running_line_full, sizeof Running_line_full - 1};
    return Running_line;
}

} // namespace

void RunLine() {
    const std::string_view line = LineOfEdition();
    const int length = static_cast<int>(line.size());
    const auto at = [&](int k) { return static_cast<unsigned char>(line[k]); };
    while (at(App.running.next_char) == White_next || at(App.running.next_char) == Blink_next) {
        if (at(App.running.next_char) == White_next)
            App.running.colour = Bright_colour;
        else
            App.running.colour |= Blink_bit;
        App.running.next_char = (App.running.next_char + 1) % length;
    }
    if (at(App.running.next_char) == ' ') App.running.colour = Plain_colour;

    // Straight in video memory, whatever window the console has.
    if (unsigned char* row = screen_cells::At(1, Line_row)) {
        std::memmove(row, row + 2, (pc::Screen_cols - 1) * 2);
        screen_cells::Put(pc::Screen_cols, Line_row, at(App.running.next_char), App.running.colour);
    }

    App.running.next_char = (App.running.next_char + 1) % length;
    if (App.running.next_char == 0 && --App.running.passes_left == 0) {
        Advertisement();
        App.running.passes_left = Passes_before_replay;
    }
}
