// SPDX-License-Identifier: MIT
// The held standard error: while the screen is ours, what is written to
// standard error goes into a pipe and a buffer, and comes out on the real
// one when the terminal is given back, on every way out.
#include "platform/tty/terminal_internal.h"

#include <fcntl.h>
#include <unistd.h>

namespace pc::tty {
namespace {

// Standard error written while the screen is ours, replayed afterwards.
char held_errors[256 * 1024];
volatile std::size_t held_length = 0;

} // namespace

// Moves what waits in the standard error pipe into the hold buffer.
void collect_errors() {
    if (Session.err_pipe < 0) return;
    for (;;) {
        std::size_t at = held_length;
        if (at >= sizeof held_errors) {
            char discard[4096];
            if (::read(Session.err_pipe, discard, sizeof discard) <= 0) return;
            continue;
        }
        ssize_t n = ::read(Session.err_pipe, held_errors + at, sizeof held_errors - at);
        if (n <= 0) return;
        held_length = at + static_cast<std::size_t>(n);
    }
}

// Puts standard error back and replays what it held. Async-signal-safe.
void release_errors() {
    if (Session.held_stderr < 0) return;
    ::dup2(Session.held_stderr, 2);
    std::size_t length = held_length;
    if (length > sizeof held_errors) length = sizeof held_errors;
    write_all(2, held_errors, length);
    held_length = 0;
    if (Session.err_pipe >= 0) {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(Session.err_pipe, chunk, sizeof chunk)) > 0)
            write_all(2, chunk, static_cast<std::size_t>(n));
        ::close(Session.err_pipe);
        Session.err_pipe = -1;
    }
    ::close(Session.held_stderr);
    Session.held_stderr = -1;
}

void hold_errors() {
    if (!::isatty(2)) return; // a file or a pipe: nothing garbles the screen
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    ::fcntl(pipe_fds[0], F_SETPIPE_SZ, 1 << 20);
    Session.held_stderr = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (Session.held_stderr < 0 || ::dup2(pipe_fds[1], 2) < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        if (Session.held_stderr >= 0) ::close(Session.held_stderr);
        Session.held_stderr = -1;
        return;
    }
    ::close(pipe_fds[1]);
    Session.err_pipe = pipe_fds[0];
}

} // namespace pc::tty
