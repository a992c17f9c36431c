// SPDX-License-Identifier: MIT
// What the pieces of the terminal back end share, and the counters the
// tests and benchmarks read.
#pragma once

#include <cstdint>

#include "platform/tty/keydecode.h"

namespace pc::tty {

// Milliseconds of the monotonic clock since the program started.
std::int64_t now_ms();

// True between open_terminal and close_terminal.
bool terminal_open();

// Draws the console if it changed (and the size message or a full redraw
// when the terminal asks for one), in one write.
void present();

// Waits up to `timeout_ms` (-1: no limit) for terminal input, a resize, a
// resume or `also_fd` (-1: none), and feeds what arrived into the decoder
// (or drops it while the terminal is too small to show the screen). True
// when `also_fd` is readable. Returns at once when the terminal is not open.
bool wait_input(int timeout_ms, int also_fd = -1);

// Feeds what has been typed so far into the decoder without waiting (or
// drops it while the terminal is too small).
void read_pending_input();

// Throws away the keys decoded and waiting; true when Esc was among them.
bool discard_keys();

// Sleeps up to `ms` without reading keys; what standard error holds
// meanwhile is taken in. Returns early, true, when the screen must be
// drawn again (a resize, a resume).
bool pause(int ms);

// The key decoder of the session.
key_decoder& decoder();

// Fills the decoder's table from the terminfo key strings of the current
// terminal (setupterm done). `shift_from_f11` as for the decoder.
void load_terminfo_keys(key_decoder& d, bool shift_from_f11);

// How Alt can be seen.
bool linux_console();  // TIOCLINUX answers on the terminal
bool kitty_keyboard(); // the kitty protocol was pushed
int terminal_fd();

// Bytes written to the terminal since start.
std::uint64_t bytes_written();

// The BIOS shift-flag byte for the Linux console's shift state (the
// TIOCLINUX subcode 6 answer, KG_* bits).
unsigned char bios_flags_from_linux(unsigned char kg_bits);

// The BIOS shift-flag byte for an X11 modifier mask (ShiftMask 1,
// ControlMask 4, Mod1Mask 8).
unsigned char bios_flags_from_x11(unsigned x_mask);

// Alt and the other modifiers from the X server (0 when X is not in use or
// has failed once).
unsigned char x11_shift_flags();

} // namespace pc::tty
