// SPDX-License-Identifier: MIT
// Signals and restore: the terminal is given back before a signal ends the
// program, given back and taken again around a stop, and redrawn after a
// resize or a resume. The handlers only write bytes built beforehand.
#include "platform/tty/terminal_internal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include <linux/kd.h>

#include "platform/dos.h"

namespace pc::tty {
namespace {

// Signals that end the process: the terminal is given back first, then
// the signal takes its normal course (so whoever sent it sees it as the
// cause). These are taken over unless ignored...
const int fatal_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT,
                             SIGSEGV, SIGBUS, SIGFPE, SIGILL,  SIGPIPE};
// ...and these, which nothing here uses but whose default action ends the
// process as well, only while they have it: a handler someone installed
// (a profiler's SIGPROF) stays theirs. The real-time signals join them.
const int ending_by_default[] = {SIGUSR1, SIGUSR2,   SIGALRM, SIGXCPU, SIGXFSZ, SIGPROF,
                                 SIGSYS,  SIGVTALRM, SIGTRAP, SIGIO,   SIGPWR,  SIGSTKFLT};
struct sigaction old_actions[65];

template <class Each> void for_each_fatal_signal(Each each) {
    for (int sig : fatal_signals)
        each(sig, false);
    for (int sig : ending_by_default)
        each(sig, true);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < 65; ++sig)
        each(sig, true);
}

void on_fatal(int sig) {
    int saved_errno = errno;
    if (Session.active) {
        Session.active = 0;
        if (sig == SIGHUP) {
            // The terminal may be gone: never block on it.
            int flags = ::fcntl(Session.fd, F_GETFL);
            if (flags >= 0) ::fcntl(Session.fd, F_SETFL, flags | O_NONBLOCK);
        }
        if (Session.console) ::ioctl(Session.fd, KIOCSOUND, 0);
        leave_modes();
        release_errors();
    }
    dos::end_running_program(); // a converter never outlives us
    ::sigaction(sig, &old_actions[sig], nullptr);
    ::raise(sig);
    errno = saved_errno;
}

void on_stop(int) {
    int saved_errno = errno;
    if (Session.active) leave_modes();
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP);
    // Resumed.
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &sa, nullptr);
    if (Session.active) {
        enter_modes();
        Session.redraw = 1;
        [[maybe_unused]] ssize_t n = ::write(Session.wake[1], "c", 1);
    }
    errno = saved_errno;
}

void on_continue(int) {
    int saved_errno = errno;
    if (Session.active) {
        ::tcsetattr(Session.fd, TCSANOW,
                    &Session.raw); // a shell may have changed the modes meanwhile
        Session.redraw = 1;
        [[maybe_unused]] ssize_t n = ::write(Session.wake[1], "c", 1);
    }
    errno = saved_errno;
}

void on_resize(int) {
    int saved_errno = errno;
    Session.redraw = 1;
    [[maybe_unused]] ssize_t n = ::write(Session.wake[1], "w", 1);
    errno = saved_errno;
}

} // namespace

void build_restore() {
    byte_string& r = Session.pending_restore;
    r.clear();
    if (Session.kitty) r.add(Kitty_pop);
    r.add("\x1b[0m");
    if (Session.style.glyphs == glyph_set::line_drawing) r.add(Session.style.exit_line_drawing);
    if (!Session.console) r.add("\x1b[?1036r");
    if (Session.builtin) {
        r.add("\x1b[?25h\x1b[?1049l");
    } else if (const char* rmcup = capability("rmcup")) {
        r.add("\x1b[?25h");
        r.add(rmcup);
    } else {
        r.add("\x1b[H\x1b[2J\x1b[?25h");
    }
    // Swap in with signals held off, so a handler never sees half of it.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    Session.restore = r;
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void leave_modes() {
    write_all(Session.fd, Session.restore.data, static_cast<std::size_t>(Session.restore.length));
    ::tcsetattr(Session.fd, TCSANOW, &Session.saved);
}

void install_handlers() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_fatal;
    // One call a signal takes over and reads the action it had; where that
    // must stay, it is put back. With every signal held off meanwhile, none
    // ever meets the handler where it does not belong.
    sigset_t all, before;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    for_each_fatal_signal([&sa](int sig, bool only_default) {
        struct sigaction old {};
        ::sigaction(sig, &sa, &old);
        old_actions[sig] = old;
        // nohup and the like: an ignored signal stays ignored; and someone
        // else's handler stays theirs.
        if (old.sa_handler == SIG_IGN || (only_default && old.sa_handler != SIG_DFL))
            ::sigaction(sig, &old, nullptr);
    });
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = on_stop;
    ::sigaction(SIGTSTP, &sa, &old_actions[SIGTSTP]);
    sa.sa_handler = on_continue;
    ::sigaction(SIGCONT, &sa, &old_actions[SIGCONT]);
    sa.sa_handler = on_resize;
    ::sigaction(SIGWINCH, &sa, &old_actions[SIGWINCH]);
}

void remove_handlers() {
    // As in install_handlers: one call a signal, and a handler that is not
    // ours (installed since) put back.
    sigset_t all, before;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    for_each_fatal_signal([](int sig, bool) {
        struct sigaction now {};
        ::sigaction(sig, &old_actions[sig], &now);
        if (now.sa_handler != on_fatal) ::sigaction(sig, &now, nullptr);
    });
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGTSTP, &old_actions[SIGTSTP], nullptr);
    ::sigaction(SIGCONT, &old_actions[SIGCONT], nullptr);
    ::sigaction(SIGWINCH, &old_actions[SIGWINCH], nullptr);
}

} // namespace pc::tty
