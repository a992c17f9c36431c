// SPDX-License-Identifier: MIT
// The test back end: a virtual terminal with scripted keys and virtual time.
// Linked into the unit tests in place of the real terminal.
//
// Keys and shift-flag changes form one timeline of events. Each event
// becomes due `after_ms` of virtual time after the previous event was taken
// (the first one after reset). getch, kbhit, idle and delay move virtual
// time: delay(ms) advances it at once; kbhit with nothing due advances it by
// one millisecond; idle jumps to the next timer tick or the next event,
// whichever comes first; getch with nothing due jumps to the next event.
// When the script is used up and the program waits for a key (getch, or
// kbhit and idle polled for more than `idle_limit_ms` of virtual time),
// pc::test::script_exhausted is thrown: the test fails with a message
// instead of hanging.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pc::test {

struct script_exhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fresh console in `mode` (C80 by default), clock at 0, no events, shift
// flags 0, logs emptied, idle limit 10 minutes of virtual time.
void reset(int mode = 3);

// --- the script ------------------------------------------------------------
void key(int code, unsigned after_ms = 0);                // an ordinary key (13 Enter, 27 Esc)
void ext(int scan_code, unsigned after_ms = 0);           // an extended key: 0, then the scan code
void text(std::string_view chars, unsigned after_ms = 0); // one ordinary key per byte
void shift(unsigned char flags, unsigned after_ms = 0);   // the BIOS shift flags change
// A key typed while the program is busy (a converter at work), `after_ms`
// of real time into the busy waits (counted from the first pc::wait_busy
// after it was added): only pc::wait_busy takes it; getch and kbhit never
// see it. A busy wait takes no ordinary event and leaves virtual time where
// it is, since what runs meanwhile is a real program.
void busy_key(int code, unsigned after_ms = 0);
void busy_ext(int scan_code, unsigned after_ms = 0);
std::size_t pending_busy();
// Virtual time a program may poll kbhit (or idle) with no event left before the
// script counts as exhausted.
void set_idle_limit(std::int64_t ms);
// Events not yet taken.
std::size_t pending();

// --- time ------------------------------------------------------------------
std::int64_t now_ms();

// --- the screen --------------------------------------------------------------
// Cells of the visible page, absolute 1-based coordinates.
unsigned char ch(int x, int y);
unsigned char attr(int x, int y);
// Characters of row y from column x1 to x2 inclusive, as bytes.
std::string row(int y, int x1 = 1, int x2 = 80);
// Number of console presents that would have happened (each getch, idle, delay).
std::uint64_t presents();

// --- the machine -------------------------------------------------------------
void set_video_page(int page); // the active page the video BIOS reports
int bells();                   // putch(7) count since reset

struct tone {
    std::int64_t at_ms; // virtual time when it started
    unsigned hertz;     // 0 for nosound
};
const std::vector<tone>& sounds();

} // namespace pc::test
