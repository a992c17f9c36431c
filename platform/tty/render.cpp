// The cell renderer: a diff of the page against what the terminal shows.
#include "platform/tty/render.h"

#include <cstring>

#include "platform/tty/cp437.h"

namespace pc::tty {
namespace {

constexpr int Cols = 80, Rows = 25;

// PC colour numbers are BGR, ANSI ones RGB: swap the red and blue bits.
constexpr int ansi_colour(int pc) {
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

} // namespace

void render_style::set_acsc(std::string_view acsc) {
    line_drawing.fill(0);
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        unsigned char letter = static_cast<unsigned char>(acsc[i]);
        if (letter < 128) line_drawing[letter] = acsc[i + 1];
    }
}

sgr_state sgr_for(unsigned char a, int colours, bool monochrome) {
    sgr_state s;
    int fg = a & 7, bg = (a >> 4) & 7;
    s.blink = (a & 0x80) != 0;
    if (monochrome || colours <= 0) {
        // The monochrome adapter: black on grey is reverse video, black on
        // black shows nothing, blue foreground is underlined, bit 3 is bright.
        // Backgrounds it has no use for are shown by how light they are: a
        // light one (green, cyan, brown) is reverse video too, so that a
        // cursor bar or a chosen item stands out among bright text.
        if ((bg == 7 && fg == 0) || bg == 2 || bg == 3 || bg == 6) {
            s.reverse = true;
        } else if (fg == 0 && bg == 0) {
            s.hidden = true;
            s.blink = false;
            return s;
        } else {
            s.underline = fg == 1;
        }
        s.bold = (a & 8) != 0;
        return s;
    }
    bool bright = (a & 8) != 0;
    if (colours >= 16)
        s.foreground = (bright ? 90 : 30) + ansi_colour(fg);
    else {
        s.foreground = 30 + ansi_colour(fg);
        s.bold = bright;
    }
    s.background = 40 + ansi_colour(bg);
    return s;
}

struct renderer::writer {
    char* out;
    std::size_t length = 0;
    void put(std::string_view s) {
        if (length + s.size() > Max_output) return;
        std::memcpy(out + length, s.data(), s.size());
        length += s.size();
    }
    void put(char c) {
        if (length < Max_output) out[length++] = c;
    }
    void number(int n) { // the small non-negative numbers of rows, columns and SGR codes
        char digits[12];
        int k = static_cast<int>(sizeof digits);
        unsigned u = n < 0 ? 0u : static_cast<unsigned>(n);
        do {
            digits[--k] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        put(std::string_view(digits + k, sizeof digits - static_cast<std::size_t>(k)));
    }
};

void renderer::set_style(const render_style& style) {
    style_ = style;
    for (int code = 0; code < 256; ++code)
        utf8_length_[code] = static_cast<unsigned char>(
            utf8_encode(cp437_to_unicode(static_cast<unsigned char>(code)), utf8_[code].data()));
    fill_sgr_table();
    valid_ = false;
}

void renderer::fill_sgr_table() {
    for (int a = 0; a < 256; ++a)
        sgr_of_[a] = sgr_for(static_cast<unsigned char>(a), style_.colours, monochrome_);
}

std::size_t renderer::render(const unsigned char* cells, bool monochrome, int cursor_x,
                             int cursor_y, bool cursor_visible, char* out) {
    if (monochrome != monochrome_) {
        monochrome_ = monochrome;
        fill_sgr_table();
        valid_ = false;
    }
    bool cells_changed = !valid_ || std::memcmp(cells, shown_.data(), shown_.size()) != 0;
    int want_x = cursor_x - 1, want_y = cursor_y - 1;
    if (want_x < 0 || want_x >= Cols || want_y < 0 || want_y >= Rows) cursor_visible = false;
    bool cursor_ok = cursor_known_ && cursor_shown_ == cursor_visible &&
                     (!cursor_visible || (at_x_ == want_x && at_y_ == want_y));
    if (!cells_changed && cursor_ok) return 0;

    writer w{out};
    bool line_drawing = false;
    auto move_to = [&](int x, int y) {
        if (at_x_ == x && at_y_ == y) return;
        w.put("\x1b[");
        if (at_y_ == y && at_y_ >= 0) {
            w.number(x + 1);
            w.put('G');
        } else {
            if (y > 0 || x > 0) {
                w.number(y + 1);
                if (x > 0) {
                    w.put(';');
                    w.number(x + 1);
                }
            }
            w.put('H');
        }
        at_x_ = x;
        at_y_ = y;
    };
    auto set_line_drawing = [&](bool on) {
        if (on == line_drawing) return;
        w.put(on ? style_.enter_line_drawing : style_.exit_line_drawing);
        line_drawing = on;
    };
    auto set_sgr = [&](const sgr_state& s) {
        if (sgr_known_ && s == sgr_) return;
        bool reset = !sgr_known_ || (sgr_.bold && !s.bold) || (sgr_.underline && !s.underline) ||
                     (sgr_.blink && !s.blink) || (sgr_.reverse && !s.reverse) ||
                     (sgr_.foreground >= 0 && s.foreground < 0) ||
                     (sgr_.background >= 0 && s.background < 0);
        w.put("\x1b[");
        bool first = true;
        auto code = [&](int c) {
            if (!first) w.put(';');
            w.number(c);
            first = false;
        };
        if (reset) code(0);
        if (s.bold && (reset || !sgr_.bold)) code(1);
        if (s.underline && (reset || !sgr_.underline)) code(4);
        if (s.blink && (reset || !sgr_.blink)) code(5);
        if (s.reverse && (reset || !sgr_.reverse)) code(7);
        if (s.foreground >= 0 && (reset || s.foreground != sgr_.foreground)) code(s.foreground);
        if (s.background >= 0 && (reset || s.background != sgr_.background)) code(s.background);
        w.put('m');
        sgr_ = s;
        sgr_known_ = true;
    };
    auto glyph = [&](unsigned char c, bool hidden) {
        if (hidden) c = ' ';
        switch (style_.glyphs) {
        case glyph_set::utf8:
            w.put(std::string_view(utf8_[c].data(), utf8_length_[c]));
            return;
        case glyph_set::line_drawing: {
            char letter = cp437_to_acs(c);
            char shown = letter ? style_.line_drawing[static_cast<unsigned char>(letter)] : 0;
            if (shown) {
                set_line_drawing(true);
                w.put(shown);
                return;
            }
            break;
        }
        case glyph_set::ascii:
            break;
        }
        set_line_drawing(false);
        w.put(cp437_to_ascii(c));
    };

    // A short run of unchanged cells between two changed ones on a row is
    // cheaper to write again than to jump over, when it needs no other
    // colours and only plain characters.
    auto bridge = [&](int from, int to, int y) {
        const int gap = to - from;
        const int jump = 3 + (to + 1 >= 10 ? 2 : 1); // CSI n G
        if (gap > jump || line_drawing || !sgr_known_) return;
        for (int x = from; x < to; ++x) {
            const int i = (y * Cols + x) * 2;
            const sgr_state& s = sgr_of_[cells[i + 1]];
            if (s.hidden || !(s == sgr_) || cells[i] < 0x20 || cells[i] > 0x7E) return;
        }
        for (int x = from; x < to; ++x)
            w.put(static_cast<char>(cells[(y * Cols + x) * 2]));
        at_x_ = to;
    };

    if (cells_changed && (cursor_shown_ || !cursor_known_)) {
        w.put("\x1b[?25l");
        cursor_shown_ = false;
        cursor_known_ = true;
    }
    if (!valid_) {
        w.put("\x1b[0m\x1b[H\x1b[2J");
        sgr_ = {};
        sgr_known_ = true;
        at_x_ = at_y_ = 0;
    }
    if (cells_changed) {
        for (int y = 0; y < Rows; ++y) {
            unsigned char* row = shown_.data() + y * Cols * 2;
            const unsigned char* wanted = cells + y * Cols * 2;
            if (valid_ && !style_.delete_character.empty() &&
                std::memcmp(wanted, row + 2, (Cols - 1) * 2) == 0 &&
                std::memcmp(wanted, row, Cols * 2) != 0) {
                // The row moved one cell left: let the terminal move it, then
                // write only what came in at the right.
                move_to(0, y);
                w.put(style_.delete_character);
                std::memmove(row, row + 2, (Cols - 1) * 2);
                row[(Cols - 1) * 2] = static_cast<unsigned char>(wanted[(Cols - 1) * 2] ^ 1);
            }
            // Most presents change a row or two: the others are passed over whole.
            if (valid_ && std::memcmp(wanted, row, Cols * 2) == 0) continue;
            for (int x = 0; x < Cols; ++x) {
                int i = (y * Cols + x) * 2;
                if (valid_ && cells[i] == shown_[i] && cells[i + 1] == shown_[i + 1]) continue;
                if (at_y_ == y && at_x_ >= 0 && at_x_ < x) bridge(at_x_, x, y);
                move_to(x, y);
                sgr_state s = sgr_of_[cells[i + 1]];
                bool hidden = s.hidden;
                s.hidden = false;
                set_sgr(s);
                glyph(cells[i], hidden);
                // After the last column the terminal waits to wrap: its
                // cursor position is not to be trusted.
                if (++at_x_ >= Cols) at_x_ = at_y_ = -1;
            }
        }
        set_line_drawing(false);
        std::memcpy(shown_.data(), cells, shown_.size());
        valid_ = true;
    }
    if (cursor_visible) {
        move_to(want_x, want_y);
        if (!cursor_shown_ || !cursor_known_) w.put("\x1b[?25h");
        cursor_shown_ = true;
    } else if (cursor_shown_ || !cursor_known_) {
        w.put("\x1b[?25l");
        cursor_shown_ = false;
    }
    cursor_known_ = true;
    return w.length;
}

} // namespace pc::tty
