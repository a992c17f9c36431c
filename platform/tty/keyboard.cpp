// SPDX-License-Identifier: MIT
// getch and kbhit on the terminal: decoded keys wait in a small queue; an
// extended key reads as 0, then its scan code.
#include <array>
#include <cstdio>

#include "platform/pc.h"
#include "platform/tty/terminal.h"
#include "platform/tty/terminfo.h"

namespace pc::tty {
namespace {

// An idle caller (the key dispatcher waiting for a key while the running
// line moves) is held until the timer next ticks, since nothing it watches
// changes sooner: it wakes about 18 times a second instead of spinning.
// kbhit itself only looks, so a page written with a look after every line
// costs no wait per line and is shown whole at the next wait.
int UntilNextTick() {
    // Ticks of 1193180 / 65536 Hz, as pc::clock counts them.
    const std::int64_t now = now_ms();
    const std::int64_t tick = now * 1193180 / 65536000;
    const std::int64_t next = ((tick + 1) * 65536000 + 1193179) / 1193180;
    const std::int64_t wait = next - now;
    return static_cast<int>(wait < 1 ? 1 : wait > 60 ? 60 : wait);
}

std::array<int, 64> queue{};
int queue_head = 0, queue_count = 0;
int pending_scan = -1; // the second half of an extended key

void take_keys() {
    key_decoder& d = decoder();
    while (queue_count < static_cast<int>(queue.size())) {
        decoded r = d.next(now_ms());
        if (r.status != decode_status::key) return;
        queue[(queue_head + queue_count++) % queue.size()] = r.key;
    }
}

// How long to wait for input: until a pending sequence settles, at most `limit`.
int wait_for(int limit) {
    std::int64_t deadline = decoder().deadline();
    if (deadline < 0) return limit;
    int left = static_cast<int>(deadline - now_ms());
    if (left < 1) left = 1;
    return limit < 0 || left < limit ? left : limit;
}

int pop_key() {
    int key = queue[queue_head];
    queue_head = (queue_head + 1) % static_cast<int>(queue.size());
    --queue_count;
    if (key >= Extended) {
        pending_scan = key - Extended;
        return 0;
    }
    return key;
}

struct key_string {
    const char* capability;
    int key;
};

} // namespace

bool discard_keys() {
    bool esc = false;
    take_keys();
    while (queue_count > 0) {
        esc = esc || queue[queue_head] == 27;
        pop_key();
        pending_scan = -1;
        take_keys();
    }
    return esc;
}

void load_terminfo_keys(key_decoder& d, bool shift_from_f11) {
    d.clear_keys();
    static constexpr key_string editing[] = {
        {"kcuu1", Extended + scan::Up},   {"kcud1", Extended + scan::Down},
        {"kcub1", Extended + scan::Left}, {"kcuf1", Extended + scan::Right},
        {"khome", Extended + scan::Home}, {"kend", Extended + scan::End},
        {"kpp", Extended + scan::PgUp},   {"knp", Extended + scan::PgDn},
        {"kich1", Extended + scan::Ins},  {"kdch1", Extended + scan::Del},
        {"kcbt", Extended + 15},          {"kent", 13},
    };
    for (const key_string& k : editing)
        if (const char* s = terminfo_string(k.capability)) d.add_key(s, k.key);
    char name[8];
    auto add_f = [&](int number, int key) {
        std::snprintf(name, sizeof name, "kf%d", number);
        if (const char* s = terminfo_string(name)) d.add_key(s, key);
    };
    // F11 and F12 are no PC keys of ours: known, so swallowed.
    add_f(11, No_key);
    add_f(12, No_key);
    for (int i = 1; i <= 10; ++i) {
        if (shift_from_f11) {
            add_f(10 + i, Extended + scan::Shift_F1 + i - 1);
        } else {
            // The ncurses numbering: Shift +12, Ctrl +24, Alt +48.
            add_f(12 + i, Extended + scan::Shift_F1 + i - 1);
            add_f(24 + i, Extended + scan::Ctrl_F1 + i - 1);
            add_f(48 + i, Extended + scan::Alt_F1 + i - 1);
        }
        add_f(i, Extended + scan::F1 + i - 1);
    }
}

} // namespace pc::tty

namespace pc {

using namespace pc::tty;

int getch() {
    if (pending_scan >= 0) {
        int s = pending_scan;
        pending_scan = -1;
        return s;
    }
    for (;;) {
        present();
        take_keys();
        if (queue_count > 0) return pop_key();
        if (!terminal_open()) return 27; // no terminal: nothing will ever come
        wait_input(wait_for(-1));
    }
}

int kbhit() {
    if (pending_scan >= 0 || queue_count > 0) return 1;
    take_keys();
    if (queue_count == 0 && terminal_open()) {
        wait_input(0);
        take_keys();
    }
    return queue_count > 0;
}

void idle() {
    present();
    take_keys();
    if (pending_scan < 0 && queue_count == 0 && terminal_open())
        wait_input(wait_for(UntilNextTick()));
}

} // namespace pc
