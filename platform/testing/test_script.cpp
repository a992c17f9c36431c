// SPDX-License-Identifier: MIT
// The test back end's keyboard and clock: one timeline of scripted events
// (keys, extended keys, shift-flag changes) against virtual time.
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <vector>

#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/pc_test.h"
#include "platform/testing/test_internal.h"

namespace pc::test {
namespace {

enum class event_kind { key, ext, shift };

struct event {
    event_kind kind;
    int code;          // the key, the scan code or the shift flags
    unsigned after_ms; // after the previous event was taken
};

constexpr std::int64_t Default_idle_limit_ms = 10 * 60 * 1000;

std::vector<event> events;
std::size_t next_event = 0;
std::int64_t now = 0;
std::int64_t last_taken = 0; // when the previous event was taken
int pending_scan = -1;       // second half of an extended key already read
unsigned char flags = 0;
std::int64_t idle_limit = Default_idle_limit_ms;
std::int64_t idle_since = -1; // first kbhit with nothing left, or -1
std::uint64_t present_count = 0;
struct busy_event {
    int code; // a key, or 256 + a scan code
    unsigned after_ms;
};
std::vector<busy_event> busy_keys;
std::int64_t busy_since = -1; // real ms of the first busy wait for them

std::int64_t real_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool have_event() {
    return next_event < events.size();
}
std::int64_t due_at(const event& e) {
    return last_taken + e.after_ms;
}

void add(event_kind kind, int code, unsigned after_ms) {
    if (next_event == events.size()) {
        events.clear();
        next_event = 0;
    }
    events.push_back({kind, code, after_ms});
    idle_since = -1;
}

// Shift-flag changes take effect by themselves once due, at their due time.
void settle() {
    while (have_event() && events[next_event].kind == event_kind::shift &&
           due_at(events[next_event]) <= now) {
        last_taken = due_at(events[next_event]);
        flags = static_cast<unsigned char>(events[next_event].code);
        ++next_event;
    }
}

bool key_due() {
    settle();
    return pending_scan >= 0 || (have_event() && due_at(events[next_event]) <= now);
}

[[noreturn]] void exhausted(const char* who) {
    char message[160];
    std::snprintf(message, sizeof message,
                  "key script exhausted: %s waited for a key at %lld ms of virtual time", who,
                  static_cast<long long>(now));
    throw script_exhausted(message);
}

// With no event left, a program that keeps asking only for a time ends the
// test instead of hanging it.
void check_idle(const char* who) {
    if (have_event()) return;
    if (idle_since < 0) idle_since = now;
    if (now - idle_since > idle_limit) exhausted(who);
}

} // namespace

void key(int code, unsigned after_ms) {
    add(event_kind::key, code, after_ms);
}
void ext(int scan_code, unsigned after_ms) {
    add(event_kind::ext, scan_code, after_ms);
}
void shift(unsigned char new_flags, unsigned after_ms) {
    add(event_kind::shift, new_flags, after_ms);
}

void text(std::string_view chars, unsigned after_ms) {
    for (unsigned char c : chars) {
        key(c, after_ms);
        after_ms = 0;
    }
}

void busy_key(int code, unsigned after_ms) {
    if (busy_keys.empty()) busy_since = -1;
    busy_keys.push_back({code, after_ms});
}
void busy_ext(int scan_code, unsigned after_ms) {
    busy_key(256 + scan_code, after_ms);
}
std::size_t pending_busy() {
    return busy_keys.size();
}

void set_idle_limit(std::int64_t ms) {
    idle_limit = ms;
}
std::size_t pending() {
    return events.size() - next_event;
}
std::int64_t now_ms() {
    return now;
}
std::uint64_t presents() {
    return present_count;
}

namespace detail {
void reset_script() {
    events.clear();
    next_event = 0;
    now = 0;
    last_taken = 0;
    pending_scan = -1;
    flags = 0;
    idle_limit = Default_idle_limit_ms;
    idle_since = -1;
    present_count = 0;
    busy_keys.clear();
    busy_since = -1;
}
} // namespace detail

} // namespace pc::test

namespace pc {

using namespace pc::test;

int getch() {
    ++present_count;
    if (pending_scan >= 0) {
        int scan_code = pending_scan;
        pending_scan = -1;
        return scan_code;
    }
    for (;;) {
        settle();
        if (!have_event()) exhausted("getch");
        const event& e = events[next_event];
        if (due_at(e) > now) now = due_at(e);
        if (e.kind == event_kind::shift) continue; // settle takes it now
        last_taken = now;
        ++next_event;
        if (e.kind == event_kind::ext) {
            pending_scan = e.code;
            return 0;
        }
        return e.code;
    }
}

int kbhit() {
    if (key_due()) return 1;
    check_idle("kbhit");
    ++now;
    settle();
    return 0;
}

void idle() {
    ++present_count;
    if (key_due()) return;
    check_idle("idle");
    // Until the clock next ticks, or sooner when the next event falls due.
    std::int64_t until = (static_cast<std::int64_t>(clock()) + 1) * 10000 / 182;
    while (until * 182 / 10000 <= clock())
        ++until;
    if (have_event() && due_at(events[next_event]) < until) until = due_at(events[next_event]);
    now = until > now ? until : now + 1;
    settle();
}

void delay(unsigned milliseconds) {
    ++present_count;
    now += milliseconds;
    settle();
}

// 18.2 ticks a second.
std::int32_t clock() {
    return static_cast<std::int32_t>(now * 182 / 10000);
}

unsigned char shift_flags() {
    settle();
    return flags;
}

busy_result wait_busy(int fd, int timeout_ms) {
    ++present_count;
    if (!busy_keys.empty() && busy_since < 0) busy_since = real_ms();
    const std::int64_t until = timeout_ms < 0 ? -1 : real_ms() + timeout_ms;
    for (;;) {
        // The keys due by now are typed, and thrown away.
        bool esc = false;
        std::int64_t next_due = -1;
        for (std::size_t i = 0; i < busy_keys.size();) {
            const std::int64_t due = busy_since + busy_keys[i].after_ms;
            if (due <= real_ms()) {
                esc = esc || busy_keys[i].code == 27;
                busy_keys.erase(busy_keys.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (next_due < 0 || due < next_due) next_due = due;
            ++i;
        }
        if (esc) return busy_result::esc;
        std::int64_t wait = until < 0 ? -1 : until - real_ms();
        if (until >= 0 && wait < 0) wait = 0;
        if (next_due >= 0 && (wait < 0 || next_due - real_ms() < wait))
            wait = next_due - real_ms() < 0 ? 0 : next_due - real_ms();
        if (fd < 0 && wait < 0) return busy_result::timeout; // nothing could end it
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, fd >= 0 ? 1 : 0, static_cast<int>(wait)) > 0) return busy_result::ready;
        if (until >= 0 && real_ms() >= until && (next_due < 0 || next_due > real_ms()))
            return busy_result::timeout;
    }
}

namespace {
// The DOS layer's converter runs wait here, from the start.
[[maybe_unused]] const bool installed = (dos::set_busy_wait(wait_busy), true);
} // namespace

} // namespace pc
