// SPDX-License-Identifier: MIT
// Terminal output and idle cost. Prints:
//  - bytes the renderer sends for a full first paint of a typical 80x25
//    screen, for one row whose attributes change, and for one changed cell
//    (computed by the renderer itself, with the xterm-256color style);
//  - the same three figures as written to a real pseudo-terminal by the
//    back end, and what one second of an idle key wait costs (kbhit, then
//    idle, as the key dispatcher waits): wake-ups and CPU time.
// The pseudo-terminal part runs in a child process on a pty of its own
// (forkpty), which sends its figures back through a pipe.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"
#include "platform/tty/render.h"
#include "platform/tty/terminal.h"

namespace {

// A screen like the shell's: a menu bar, two framed blue panels, a hint
// line and a key bar.
void typical_screen(unsigned char* cells) {
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            unsigned char* c = cells + ((y - 1) * 80 + x - 1) * 2;
            unsigned char ch = ' ', attr = 0x1B;
            if (y == 1)
                attr = 0x30, ch = "  Files  Commands  Options  Help"[(x - 1) % 32];
            else if (y == 24)
                attr = 0x0E, ch = "Press F1 for help  "[(x - 1) % 19];
            else if (y == 25)
                attr = (x % 8 < 2) ? 0x07 : 0x30, ch = (x % 8 < 2) ? '0' + x % 10 : 'K';
            else if (y == 2 || y == 23)
                ch = (x == 1 || x == 41) ? 0xC9 : (x == 40 || x == 80) ? 0xBB : 0xCD;
            else if (x == 1 || x == 40 || x == 41 || x == 80)
                ch = 0xBA;
            else if ((x - 2) % 13 < 8)
                ch = "LETTER  "[(x - 2) % 13 % 8], attr = y == 5 ? 0x30 : 0x1B;
            c[0] = ch;
            c[1] = attr;
        }
    }
}

void change_row(unsigned char* cells, int y, unsigned char attr) {
    for (int x = 0; x < 80; ++x)
        cells[((y - 1) * 80 + x) * 2 + 1] = attr;
}

void renderer_figures() {
    static char out[pc::tty::renderer::Max_output];
    static std::array<unsigned char, 4000> page;
    pc::tty::renderer r;
    r.set_style(pc::tty::render_style{});
    typical_screen(page.data());
    std::size_t full = r.render(page.data(), false, 1, 1, false, out);
    change_row(page.data(), 10, 0x30);
    std::size_t row = r.render(page.data(), false, 1, 1, false, out);
    page[(12 * 80 + 30) * 2] = 'Z';
    std::size_t cell = r.render(page.data(), false, 1, 1, false, out);
    // A running line step: row 24 moves one column to the left, with a
    // highlighted word in it.
    static const char hint[] =
        "Press F5 to convert the selected files, F6 to move them, F9 for the menu   ";
    auto running_line = [&](int offset) {
        for (int x = 0; x < 80; ++x) {
            int at = (x + offset) % (sizeof hint - 1);
            page[(23 * 80 + x) * 2] = static_cast<unsigned char>(hint[at]);
            page[(23 * 80 + x) * 2 + 1] = (at >= 6 && at < 8) ? 0x0F : 0x0E;
        }
    };
    running_line(0);
    r.render(page.data(), false, 1, 1, false, out);
    running_line(1);
    std::size_t step = r.render(page.data(), false, 1, 1, false, out);
    // The same step on a terminal that can delete a character (dch1), as
    // xterm, tmux and the Linux console can.
    pc::tty::render_style with_dch;
    with_dch.delete_character = "\x1b[P";
    r.set_style(with_dch);
    r.render(page.data(), false, 1, 1, false, out);
    running_line(2);
    std::size_t step_dch = r.render(page.data(), false, 1, 1, false, out);
    std::printf(
        "renderer: full first paint %zu bytes, one row's attributes %zu bytes, one cell %zu bytes, "
        "one running-line step %zu bytes (%zu with dch1)\n",
        full, row, cell, step, step_dch);
}

struct pty_figures {
    unsigned long long full, row, cell;
    double cpu_ms;
    long polls;
};

[[noreturn]] void child(int report) {
    setenv("TERM", "xterm-256color", 0);
    pc::open_terminal();
    unsigned char* page = pc::video_memory(pc::Colour_segment, 0);
    pc::video_set_cursor_shape(0x20, 0);
    typical_screen(page);
    pty_figures f{};
    auto base = pc::tty::bytes_written();
    pc::tty::present();
    f.full = pc::tty::bytes_written() - base;
    change_row(page, 10, 0x30);
    base = pc::tty::bytes_written();
    pc::tty::present();
    f.row = pc::tty::bytes_written() - base;
    page[(12 * 80 + 30) * 2] = 'Z';
    base = pc::tty::bytes_written();
    pc::tty::present();
    f.cell = pc::tty::bytes_written() - base;

    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until) {
        if (!pc::kbhit()) pc::idle();
        pc::shift_flags();
        ++f.polls;
    }
    getrusage(RUSAGE_SELF, &after);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    f.cpu_ms = ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
    pc::close_terminal();
    [[maybe_unused]] ssize_t n = write(report, &f, sizeof f);
    _exit(0);
}

void pty_run() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        return;
    }
    if (pid == 0) {
        close(pipe_fds[0]);
        child(pipe_fds[1]);
    }
    close(pipe_fds[1]);
    // Read what the child draws so it never blocks on a full pty.
    unsigned long long received = 0;
    char buffer[8192];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        received += static_cast<unsigned long long>(n);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    pty_figures f{};
    if (read(pipe_fds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) {
        std::puts("pty: the child gave no figures");
        return;
    }
    std::printf(
        "pty: full first paint %llu bytes, one row's attributes %llu bytes, one cell %llu bytes "
        "(%llu bytes read from the pty in all, set-up and restore included)\n",
        f.full, f.row, f.cell, received);
    std::printf("idle: %ld wake-ups in 1 s used %.1f ms of CPU (%.2f%% of a core)\n", f.polls,
                f.cpu_ms, f.cpu_ms / 10.0);
}

} // namespace

int main() {
    renderer_figures();
    pty_run();
    return 0;
}
