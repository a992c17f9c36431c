// SPDX-License-Identifier: MIT
// The terminal session: raw mode and the alternate screen taken and given
// back, the console shown on the terminal, and input read into the key
// decoder. Standard error, signals and the start-up replies have files of
// their own (terminal_internal.h says which).
#include "platform/tty/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <linux/kd.h>

#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/tty/render.h"
#include "platform/tty/terminal_internal.h"
#include "platform/tty/terminfo.h"

namespace pc::tty {
namespace {

// Bells rung since the last present that are still sent: a run of them
// sounds like a few, and the output buffer has room for only so many.
constexpr int Max_pending_bells = 8;

char out_buffer[renderer::Max_output + 64];
static_assert(sizeof out_buffer >= renderer::Max_output + Max_pending_bells);
std::uint64_t written = 0;

const std::chrono::steady_clock::time_point start_time = std::chrono::steady_clock::now();

void build_enter(bool have_terminfo) {
    byte_string& e = Session.enter;
    e.clear();
    if (const char* smcup = have_terminfo ? capability("smcup") : nullptr)
        e.add(smcup);
    else if (!have_terminfo)
        e.add("\x1b[?1049h");
    if (!Session.console) e.add("\x1b[?1036s\x1b[?1036h"); // Alt sends ESC in xterm
    e.add("\x1b[?25l\x1b[0m\x1b[H\x1b[2J");
}

// Feeds everything typed so far into the decoder, without waiting.
void read_all_input() {
    char bytes[512];
    for (;;) {
        pollfd p{Session.fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
        const ssize_t got = ::read(Session.fd, bytes, sizeof bytes);
        if (got <= 0) break; // a lost terminal is noticed where input is waited for
        Session.keys.push(std::string_view(bytes, static_cast<std::size_t>(got)), now_ms());
    }
}

// Reads what has been typed and throws it away, through the decoder so
// that no sequence is cut in two.
void drop_typed_input() {
    read_all_input();
    while (Session.keys.next(now_ms()).status == decode_status::key) {}
}

// Ctrl-C, the one key heard while the terminal is too small.
constexpr int Ctrl_c = 3;

// The user answered yes to leaving from the small screen: the program ends
// as an interrupt ends it, the terminal given back and a running converter
// stopped with its target removed; nothing is saved.
[[noreturn]] void leave_on_request() {
    ::raise(SIGINT);
    // SIGINT was ignored when we started (nohup, say), so it did nothing.
    dos::end_running_program();
    close_terminal();
    std::_Exit(128 + SIGINT);
}

// Keys typed while the terminal is too small must not act on a screen
// nobody sees, so all are thrown away; but with nothing shown F10 cannot
// quit, so Ctrl-C asks whether to leave: Enter or y leaves, any other key
// takes the question back.
void small_screen_keys() {
    read_all_input();
    for (decoded d; (d = Session.keys.next(now_ms())).status == decode_status::key;) {
        if (Session.leave_asked) {
            if (d.key == '\r' || d.key == 'y' || d.key == 'Y') leave_on_request();
            Session.leave_asked = false;
            Session.small_message_shown = false;
        } else if (d.key == Ctrl_c) {
            Session.leave_asked = true;
            Session.small_message_shown = false;
        }
    }
}

void check_size() {
    winsize ws{};
    bool small = false;
    if (::ioctl(Session.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        small = ws.ws_col < Screen_cols || ws.ws_row < Screen_rows;
    if (small != Session.too_small || Session.redraw) {
        Session.screen.invalidate();
        Session.small_message_shown = false;
    }
    // Whatever was typed up to the moment the screen shows again was typed
    // blind, while only the size message stood there.
    if (Session.too_small && !small) drop_typed_input();
    if (!small) Session.leave_asked = false;
    Session.too_small = small;
}

// A signal handler asked for the screen to be drawn again (a resize, a
// resume): the wake-up bytes are taken and the next present redraws.
void take_wakeup() {
    char drain[64];
    while (::read(Session.wake[0], drain, sizeof drain) > 0) {}
    Session.redraw = 1;
    check_size(); // keys that come with a shrink are already unseen
}

int esc_timeout_ms() {
    if (const char* v = std::getenv("BIVERT_ESCDELAY")) {
        int ms = std::atoi(v);
        if (ms > 0 && ms <= 5000) return ms;
    }
    return std::getenv("SSH_CONNECTION") ? 100 : 25;
}

bool begins(const char* s, const char* prefix) {
    return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

void close_at_exit() {
    close_terminal();
}

[[noreturn]] void terminal_lost() {
    Session.lost = 1;
    close_terminal();
    std::fputs("bivert: the terminal has gone away\n", stderr);
    std::exit(2);
}

} // namespace

session Session;

void write_tty(std::string_view s) {
    if (Session.fd < 0) return;
    write_all(Session.fd, s.data(), s.size());
    written += s.size();
}

const char* capability(const char* name) {
    return terminfo_string(name);
}

// Takes the terminal again after a stop, or the first time.
void enter_modes() {
    ::tcsetattr(Session.fd, TCSANOW, &Session.raw);
    write_all(Session.fd, Session.enter.data, static_cast<std::size_t>(Session.enter.length));
    if (Session.kitty) write_all(Session.fd, Kitty_push.data(), Kitty_push.size());
}

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_time)
        .count();
}

bool terminal_open() {
    return Session.active != 0;
}

key_decoder& decoder() {
    return Session.keys;
}

bool linux_console() {
    return Session.console;
}

bool kitty_keyboard() {
    return Session.kitty;
}

int terminal_fd() {
    return Session.fd;
}

std::uint64_t bytes_written() {
    return written;
}

void present() {
    if (!Session.active) return;
    if (Session.redraw) {
        check_size();
        Session.redraw = 0;
    }
    int length = 0;
    if (Session.too_small) {
        small_screen_keys();
        if (!Session.small_message_shown) {
            constexpr std::string_view message =
                "\x1b[0m\x1b[H\x1b[2J\x1b[?25lPlease make the\r\nterminal at least\r\n80x25."
                "\r\n\r\nCtrl-C leaves.";
            write_tty(message);
            if (Session.leave_asked) write_tty("\r\n\r\nLeave Bivert? (Enter or y: yes)");
            Session.small_message_shown = true;
        }
    } else {
        const bool mono = console::mode() == MONO || Session.style.colours <= 0;
        length = static_cast<int>(Session.screen.render(console::visible_page(), mono,
                                                        console::cursor_x(), console::cursor_y(),
                                                        console::cursor_visible(), out_buffer));
    }
    for (; Session.bells > 0 && length < static_cast<int>(sizeof out_buffer); --Session.bells)
        out_buffer[length++] = '\a';
    Session.bells = 0;
    if (length > 0) write_tty(std::string_view(out_buffer, static_cast<std::size_t>(length)));
}

void read_pending_input() {
    if (!Session.active) return;
    if (Session.too_small)
        small_screen_keys();
    else
        read_all_input();
}

bool wait_input(int timeout_ms, int also_fd) {
    if (!Session.active) return false;
    // Standard error is read when something waits there, not at every present.
    pollfd p[4] = {{Session.fd, POLLIN, 0},
                   {Session.wake[0], POLLIN, 0},
                   {Session.err_pipe, POLLIN, 0},
                   {also_fd, POLLIN, 0}};
    int n = ::poll(p, also_fd >= 0 ? 4 : 3, timeout_ms);
    if (n <= 0) return false;
    if (p[2].revents & POLLIN) collect_errors();
    if (p[1].revents & POLLIN) take_wakeup();
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char bytes[512];
        ssize_t got = ::read(Session.fd, bytes, sizeof bytes);
        if (got > 0) {
            Session.keys.push(std::string_view(bytes, static_cast<std::size_t>(got)), now_ms());
            if (Session.too_small) small_screen_keys();
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            terminal_lost();
        }
    }
    return also_fd >= 0 && (p[3].revents & (POLLIN | POLLHUP | POLLERR));
}

bool pause(int ms) {
    // One sleep for the whole wait, cut short only by what needs the
    // screen drawn again (a resize, a resume): a delay costs one wake-up.
    pollfd p[2] = {{Session.wake[0], POLLIN, 0}, {Session.err_pipe, POLLIN, 0}};
    if (::poll(p, 2, ms) <= 0) return false;
    if (p[1].revents & POLLIN) collect_errors();
    if (!(p[0].revents & POLLIN)) return false;
    take_wakeup();
    return true;
}

} // namespace pc::tty

namespace pc {

using namespace pc::tty;

void open_terminal() {
    if (Session.active) return;
    std::setlocale(LC_CTYPE, "");
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    Session.fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Session.fd < 0 && ::isatty(0)) Session.fd = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (Session.fd < 0 || ::tcgetattr(Session.fd, &Session.saved) != 0) {
        std::fputs("bivert: needs a terminal\n", stderr);
        std::exit(1);
    }

    const char* term = std::getenv("TERM");
    const bool known = term && *term && terminfo_setup(term, Session.fd);
    const bool have_terminfo = known && capability("cup");
    Session.builtin = !have_terminfo;
    if (!have_terminfo && !(term && *term)) {
        std::fputs("bivert: TERM is not set; using a VT100 description with ANSI colours\n",
                   stderr);
    } else if (!have_terminfo) {
        std::fprintf(
            stderr,
            "bivert: the terminal type \"%s\" %s; using a VT100 description with ANSI colours\n",
            term, known ? "cannot move the cursor" : "is not known here");
    }
    if (!have_terminfo) {
        terminfo_setup("vt100", Session.fd); // for the key strings, where installed
    }

    char arg = 6;
    Session.console = ::ioctl(Session.fd, TIOCLINUX, &arg) == 0;

    int colours = have_terminfo ? terminfo_number("colors") : 8;
    if (colours < 0) colours = 0;
    if (colours == 8 && begins(term, "xterm"))
        colours = 16; // xterm has had bright colours for ages
    if (const char* no_colour = std::getenv("NO_COLOR"); no_colour && *no_colour) colours = 0;
    Session.style.colours = colours;

    const char* acsc =
        have_terminfo ? capability("acsc") : "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    const char* smacs = have_terminfo ? capability("smacs") : "\x1b(0";
    const char* rmacs = have_terminfo ? capability("rmacs") : "\x1b(B";
    const bool can_draw_lines = acsc && smacs && rmacs;
    if (can_draw_lines) {
        Session.style.set_acsc(acsc);
        Session.style.enter_line_drawing = smacs;
        Session.style.exit_line_drawing = rmacs;
    }
    Session.style.glyphs = utf8             ? glyph_set::utf8
                           : can_draw_lines ? glyph_set::line_drawing
                                            : glyph_set::ascii;
    if (have_terminfo) {
        if (const char* dch1 = capability("dch1")) Session.style.delete_character = dch1;
    }

    Session.raw = Session.saved;
    Session.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                                  IGNCR | ICRNL | IXON | IXOFF);
    Session.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    Session.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    Session.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    Session.raw.c_cflag |= CS8;
    Session.raw.c_cc[VMIN] = 1;
    Session.raw.c_cc[VTIME] = 0;

    if (::pipe2(Session.wake, O_CLOEXEC | O_NONBLOCK) != 0) Session.wake[0] = Session.wake[1] = -1;

    Session.keys.set_utf8(utf8);
    Session.keys.set_esc_timeout(esc_timeout_ms());
    const bool shift_from_f11 =
        begins(term, "rxvt") || begins(term, "putty") || begins(term, "Eterm");
    Session.keys.set_shift_fkeys_from_f11(shift_from_f11);
    load_terminfo_keys(Session.keys, shift_from_f11);

    console::reset(colours <= 0 ? MONO : C80);

    build_enter(have_terminfo);
    build_restore();
    install_handlers();
    static bool registered = false;
    if (!registered) {
        std::atexit(close_at_exit);
        registered = true;
    }
    Session.active = 1;
    hold_errors();
    enter_modes();

    probe_terminal(utf8, can_draw_lines);
    Session.screen.set_style(Session.style);
    Session.redraw = 1;
}

void close_terminal() {
    if (!Session.active) return;
    // A converter at work ends first: once the handlers are the defaults,
    // a hangup already on its way ends us before it could be stopped.
    dos::end_running_program();
    if (Session.console) ::ioctl(Session.fd, KIOCSOUND, 0);
    drain_replies();
    Session.active = 0;
    leave_modes();
    written += static_cast<std::uint64_t>(Session.restore.length);
    remove_handlers();
    collect_errors();
    release_errors();
    ::close(Session.fd);
    Session.fd = -1;
    for (int& w : Session.wake) {
        if (w >= 0) ::close(w);
        w = -1;
    }
    Session.kitty = false;
}

void bell() {
    if (Session.active && Session.bells < Max_pending_bells) ++Session.bells;
}

} // namespace pc
