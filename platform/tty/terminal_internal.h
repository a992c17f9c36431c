// SPDX-License-Identifier: MIT
// What the files of the terminal session share: the session itself and the
// steps each of them takes (terminal.cpp opens and closes it and shows the
// console; held_errors.cpp keeps standard error off the screen; signals.cpp
// gives the terminal back on every signal that ends or stops the program;
// replies.cpp asks the terminal what it can do at start).
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/write_all.h"
#include "platform/tty/keydecode.h"
#include "platform/tty/render.h"

namespace pc::tty {

inline constexpr std::string_view Kitty_push = "\x1b[>27u"; // disambiguate, events, all keys, text
inline constexpr std::string_view Kitty_pop = "\x1b[=0u\x1b[<u";

// A fixed buffer of bytes, built before it is needed so signal handlers
// only write it.
struct byte_string {
    char data[512];
    int length = 0;
    void clear() { length = 0; }
    void add(std::string_view s) {
        if (length + static_cast<int>(s.size()) > static_cast<int>(sizeof data)) return;
        std::memcpy(data + length, s.data(), s.size());
        length += static_cast<int>(s.size());
    }
};

struct session {
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t redraw = 0;
    volatile sig_atomic_t lost = 0;
    int fd = -1;
    termios saved{}, raw{};
    int wake[2] = {-1, -1};
    int held_stderr = -1; // the real standard error while ours is a pipe
    int err_pipe = -1;    // read end of that pipe
    byte_string enter, restore, pending_restore;
    bool kitty = false;
    bool builtin = false; // no terminfo entry: our own VT100-like description
    bool console = false; // a Linux virtual console
    bool answers_cpr = false;
    bool too_small = false;
    bool small_message_shown = false;
    bool leave_asked = false; // Ctrl-C on the small screen: the question stands
    int bells = 0;
    render_style style;
    renderer screen;
    key_decoder keys;
};

extern session Session; // the one session

// Writes all of a buffer to a descriptor (common/write_all.h).
using io::write_all;
// Writes to the terminal and counts the bytes.
void write_tty(std::string_view s);
// A terminfo string of the terminal, or null.
const char* capability(const char* name);

// --- held standard error (held_errors.cpp) -----------------------------------
void hold_errors();    // standard error into a pipe while the screen is ours
void collect_errors(); // what waits in the pipe into the hold buffer
void release_errors(); // standard error back, what it held replayed; async-signal-safe

// --- signals and restore (signals.cpp) -------------------------------------------
void build_restore(); // the bytes that give the terminal back, for the handlers
void leave_modes();   // writes them and puts the saved modes back
void install_handlers();
void remove_handlers();

// --- raw mode (terminal.cpp) ---------------------------------------------------------
void enter_modes(); // takes the terminal, the first time or after a stop

// --- start-up replies (replies.cpp) ---------------------------------------------------
// Asks how wide a box glyph draws and whether the kitty keyboard protocol
// is there, and sets the session up by the answers.
void probe_terminal(bool utf8, bool can_draw_lines);
// Reads replies still on their way, so they never reach the shell.
void drain_replies();

} // namespace pc::tty
