// SPDX-License-Identifier: MIT
// The start-up replies: the terminal is asked how wide a box glyph draws,
// whether it has the kitty keyboard protocol, and for the device
// attributes every terminal answers; the answers are picked out of the
// input, and what was typed meanwhile goes on to the key decoder.
#include "platform/tty/terminal_internal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/tty/terminal.h"

namespace pc::tty {
namespace {

// Replies to the start-up queries, picked out of the input; anything else
// is typing and goes to the decoder.
struct replies {
    int cursor_column = 0; // from the cursor position report
    bool kitty = false;
    bool attributes = false; // the primary device attributes: every terminal answers
};

void take_replies(char* bytes, int& length, replies& r) {
    int kept = 0;
    for (int i = 0; i < length;) {
        if (bytes[i] == '\x1b' && i + 1 < length && bytes[i + 1] == '[') {
            int j = i + 2;
            while (j < length && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
                   static_cast<unsigned char>(bytes[j]) < 0x40)
                ++j;
            if (j < length) {
                std::string_view body(bytes + i + 2, static_cast<std::size_t>(j - i - 2));
                char final = bytes[j];
                bool reply = true;
                if (final == 'c' && !body.empty() && body[0] == '?')
                    r.attributes = true;
                else if (final == 'u' && !body.empty() && body[0] == '?')
                    r.kitty = true;
                else if (final == 'R' && body.find(';') != std::string_view::npos && body[0] != '?')
                    r.cursor_column = std::atoi(body.data() + body.find(';') + 1);
                else
                    reply = false;
                if (reply) {
                    i = j + 1;
                    continue;
                }
            }
        }
        bytes[kept++] = bytes[i++];
    }
    length = kept;
}

// Reads input for up to `limit_ms` until `done` says the awaited reply came.
// Typing that arrives meanwhile goes to the decoder as it comes, so its
// timing (a lone Esc) is kept.
template <class Done> void read_replies(int limit_ms, replies& r, Done done) {
    std::int64_t until = now_ms() + limit_ms;
    char bytes[1024];
    int length = 0;
    while (!done(r)) {
        int left = static_cast<int>(until - now_ms());
        if (left <= 0) break;
        pollfd p{Session.fd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) continue;
        ssize_t n =
            ::read(Session.fd, bytes + length, sizeof bytes - static_cast<std::size_t>(length));
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        length += static_cast<int>(n);
        take_replies(bytes, length, r);
        // A reply cut at the end of this read waits for the rest.
        int keep_from = length;
        for (int i = length - 2; i >= 0 && i >= length - 32; --i) {
            if (bytes[i] == '\x1b' && bytes[i + 1] == '[') {
                keep_from = i;
                break;
            }
        }
        if (length - keep_from > 64) keep_from = length;
        Session.keys.push(std::string_view(bytes, static_cast<std::size_t>(keep_from)), now_ms());
        std::memmove(bytes, bytes + keep_from, static_cast<std::size_t>(length - keep_from));
        length -= keep_from;
    }
    if (length > 0)
        Session.keys.push(std::string_view(bytes, static_cast<std::size_t>(length)), now_ms());
}

} // namespace

void probe_terminal(bool utf8, bool can_draw_lines) {
    // The device attributes come last: every terminal answers them.
    replies r;
    std::string_view probe = utf8 ? "\r\xe2\x94\x80\x1b[6n\x1b[?u\x1b[c" : "\x1b[6n\x1b[?u\x1b[c";
    write_tty(probe);
    read_replies(500, r, [](const replies& got) { return got.attributes; });
    Session.answers_cpr = r.cursor_column > 0;
    if (utf8 && r.cursor_column > 2) // two columns for one glyph
        Session.style.glyphs = can_draw_lines ? glyph_set::line_drawing : glyph_set::ascii;
    if (r.kitty) {
        Session.kitty = true;
        write_tty(Kitty_push);
        build_restore();
    }
}

void drain_replies() {
    if (Session.lost || !Session.answers_cpr) return;
    // Replies still on their way must not reach the shell: ask for the
    // cursor position and read until its answer.
    write_tty("\x1b[6n");
    replies r;
    read_replies(200, r, [](const replies& got) { return got.cursor_column > 0; });
}

} // namespace pc::tty
