// SPDX-License-Identifier: MIT
// The cell renderer (old and new cells to the exact bytes sent), the PC
// colour and monochrome mapping, the glyph sets, and the shift-flag
// translations of the Linux console and X11.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/tty/cp437.h"
#include "platform/tty/render.h"
#include "platform/tty/terminal.h"

namespace {

using pc::tty::glyph_set;
using pc::tty::render_style;
using pc::tty::renderer;
using pc::tty::sgr_state;

struct page {
    std::array<unsigned char, 4000> cells;
    page() {
        for (int i = 0; i < 4000; i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 0x07;
        }
    }
    void set(int x, int y, unsigned char ch, unsigned char attr) {
        cells[((y - 1) * 80 + x - 1) * 2] = ch;
        cells[((y - 1) * 80 + x - 1) * 2 + 1] = attr;
    }
};

struct render_fixture : testing::Test {
    renderer r;
    static char out[renderer::Max_output];
    std::string draw(const page& p, bool mono = false, int cx = 1, int cy = 1,
                     bool cursor = false) {
        return std::string(out, r.render(p.cells.data(), mono, cx, cy, cursor, out));
    }
};
char render_fixture::out[renderer::Max_output];

TEST_F(render_fixture, SendsOnlyChangedCellsWithMinimalMovesAndSgr) {
    r.set_style(render_style{});
    page p;
    std::string first = draw(p);
    EXPECT_TRUE(first.starts_with("\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[37;40m   "));
    EXPECT_EQ(draw(p), ""); // nothing changed: nothing sent

    p.set(5, 3, 'A', 0x1E);
    p.set(6, 3, 'B', 0x1E);
    p.set(10, 3, 0xC4, 0x07);
    EXPECT_EQ(draw(p, false, 1, 25, true),
              "\x1b[3;5H\x1b[93;44mAB\x1b[10G\x1b[37;40m\xe2\x94\x80\x1b[25H\x1b[?25h");
    EXPECT_EQ(draw(p, false, 1, 25, true), "");
    EXPECT_EQ(draw(p, false, 3, 25, true), "\x1b[3G"); // only the cursor moved

    // Blink off and bright off need a reset; the cursor hides while drawing.
    p.set(5, 3, 'A', 0x9E);
    EXPECT_EQ(draw(p, false, 3, 25, true), "\x1b[?25l\x1b[3;5H\x1b[5;93;44mA\x1b[25;3H\x1b[?25h");
    p.set(5, 3, 'A', 0x1E);
    EXPECT_EQ(draw(p, false, 3, 25, false), "\x1b[?25l\x1b[3;5H\x1b[0;93;44mA");

    r.invalidate();
    EXPECT_TRUE(draw(p).starts_with("\x1b[0m\x1b[H\x1b[2J\x1b[37;40m   "));
}

TEST_F(render_fixture, FullPaintSizeAndOneRowOfAttributes) {
    r.set_style(render_style{});
    page p;
    std::string first = draw(p);
    // Clear, one colour, 2000 spaces, a move at the start of rows 2..25.
    EXPECT_EQ(first.size(), std::string("\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[37;40m").size() + 2000 +
                                std::string("\x1b[2H").size() * 8 +
                                std::string("\x1b[10H").size() * 16);
    for (int x = 1; x <= 80; ++x)
        p.set(x, 7, ' ', 0x70);
    EXPECT_EQ(draw(p), "\x1b[7H\x1b[30;47m" + std::string(80, ' '));
}

TEST_F(render_fixture, GlyphSets) {
    page p;
    p.set(1, 1, 0xC4, 0x07);
    p.set(2, 1, 'A', 0x07);
    p.set(3, 1, 0x82, 0x07); // e acute
    p.set(4, 1, 0x00, 0x07);
    p.set(5, 1, 0x10, 0x07); // right-pointing triangle

    render_style lines;
    lines.glyphs = glyph_set::line_drawing;
    lines.set_acsc("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~++,,");
    r.set_style(lines);
    std::string s = draw(p);
    EXPECT_NE(s.find("\x1b(0q\x1b(BAe \x1b(0+\x1b(B"), std::string::npos)
        << testing::PrintToString(s);

    render_style ascii;
    ascii.glyphs = glyph_set::ascii;
    r.set_style(ascii);
    s = draw(p);
    EXPECT_NE(s.find("-Ae >"), std::string::npos) << testing::PrintToString(s);

    r.set_style(render_style{});
    s = draw(p);
    EXPECT_NE(s.find("\xe2\x94\x80"
                     "A\xc3\xa9 \xe2\x96\xba"),
              std::string::npos)
        << testing::PrintToString(s);
}

TEST(Sgr, PcAttributesToTerminalAttributes) {
    struct sgr_case {
        unsigned char attr;
        int colours;
        bool mono;
        sgr_state want;
    };
    auto colour = [](int fg, int bg, bool bold = false, bool blink = false) {
        sgr_state s;
        s.foreground = fg;
        s.background = bg;
        s.bold = bold;
        s.blink = blink;
        return s;
    };
    auto mono = [](bool bold, bool underline, bool blink, bool reverse, bool hidden = false) {
        sgr_state s;
        s.bold = bold;
        s.underline = underline;
        s.blink = blink;
        s.reverse = reverse;
        s.hidden = hidden;
        return s;
    };
    const sgr_case cases[] = {
        {0x01, 16, false, colour(34, 40)}, // PC blue is ANSI 4
        {0x04, 16, false, colour(31, 40)}, // PC red is ANSI 1
        {0x06, 16, false, colour(33, 40)}, // brown
        {0x0C, 16, false, colour(91, 40)},
        {0x0C, 256, false, colour(91, 40)},
        {0x0C, 8, false, colour(31, 40, true)}, // bright by bold on 8 colours
        {0x47, 16, false, colour(37, 41)},
        {0x9E, 16, false, colour(93, 44, false, true)},
        {0x1F, 16, true, mono(true, false, false, false)},
        {0x07, 0, false, mono(false, false, false, false)},
        {0x01, 0, false, mono(false, true, false, false)},
        {0x09, 16, true, mono(true, true, false, false)},
        {0x70, 0, false, mono(false, false, false, true)},
        {0xF0, 0, false, mono(false, false, true, true)},
        {0x00, 0, false, mono(false, false, false, false, true)},
        {0x87, 0, false, mono(false, false, true, false)},
        // light backgrounds the adapter lacks: reverse video, bright kept
        {0x30, 0, true, mono(false, false, false, true)},
        {0x3E, 0, false, mono(true, true, false, true)}, // yellow: underlined too
        {0x2F, 0, true, mono(true, false, false, true)},
        {0x60, 0, true, mono(false, false, false, true)},
        // dark ones are not: a blue panel, a red notice
        {0x1B, 0, true, mono(true, false, false, false)},
        {0x4F, 0, true, mono(true, false, false, false)},
        {0x1E, 0, true, mono(true, true, false, false)}, // a selected file among 0x1B
    };
    for (const sgr_case& c : cases)
        EXPECT_EQ(pc::tty::sgr_for(c.attr, c.colours, c.mono), c.want)
            << "attr " << int(c.attr) << " colours " << c.colours << " mono " << c.mono;
}

TEST(Cp437, EveryCodeHasOneGlyphAndTypedGlyphsComeBack) {
    EXPECT_EQ(pc::tty::cp437_to_unicode(0x00), U' ');
    EXPECT_EQ(pc::tty::cp437_to_unicode(0x7F), U'\u2302');
    EXPECT_EQ(pc::tty::cp437_to_unicode(0xFF), U'\u00A0');
    EXPECT_EQ(pc::tty::cp437_to_unicode(0xB3), U'\u2502');
    EXPECT_EQ(pc::tty::cp437_to_unicode(0x9E), U'\u20A7');
    for (int code = 1; code < 256; ++code) {
        char32_t u = pc::tty::cp437_to_unicode(static_cast<unsigned char>(code));
        EXPECT_EQ(pc::tty::unicode_to_cp437(u), code) << code;
        char a = pc::tty::cp437_to_ascii(static_cast<unsigned char>(code));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << code;
    }
}

TEST(ShiftFlags, LinuxConsoleStateToBiosByte) {
    // KG_SHIFT 1, KG_ALTGR 2, KG_CTRL 4, KG_ALT 8, KG_SHIFTL 16, KG_SHIFTR 32,
    // KG_CTRLL 64, KG_CTRLR 128; BIOS: right shift 1, left shift 2, ctrl 4, alt 8.
    const std::pair<unsigned char, unsigned char> cases[] = {
        {0x00, 0x00}, {0x08, 0x08}, {0x02, 0x08}, {0x04, 0x04}, {0x40, 0x04}, {0x80, 0x04},
        {0x01, 0x02}, {0x21, 0x01}, {0x11, 0x02}, {0x31, 0x03}, {0x0D, 0x0E}, {0xFF, 0x0F},
    };
    for (auto [kg, bios] : cases)
        EXPECT_EQ(pc::tty::bios_flags_from_linux(kg), bios) << int(kg);

    EXPECT_EQ(pc::tty::bios_flags_from_x11(8), 0x08);      // Mod1
    EXPECT_EQ(pc::tty::bios_flags_from_x11(1 | 4), 0x06);  // Shift, Control
    EXPECT_EQ(pc::tty::bios_flags_from_x11(2 | 16), 0x00); // Lock, Mod2 (NumLock)
}

} // namespace

namespace {

TEST_F(render_fixture, ARowMovedOneCellLeftIsDeletedAtItsStart) {
    render_style style;
    style.delete_character = "\x1b[P";
    r.set_style(style);
    page p;
    for (int x = 1; x <= 80; ++x)
        p.set(x, 24, static_cast<unsigned char>('A' + x % 26), 0x03);
    draw(p);
    // Move row 24 left by one and bring a new cell in at the right.
    page q = p;
    for (int x = 1; x < 80; ++x)
        q.set(x, 24, p.cells[((23) * 80 + x) * 2], 0x03);
    q.set(80, 24, '!', 0x0F);
    EXPECT_EQ(draw(q), "\x1b[24H\x1b[P\x1b[80G\x1b[97m!");
    EXPECT_EQ(draw(q), "");

    // Without the capability the row is written out.
    renderer plain;
    plain.set_style(render_style{});
    plain.render(p.cells.data(), false, 1, 1, false, out);
    EXPECT_GT(plain.render(q.cells.data(), false, 1, 1, false, out), 80u);
}

} // namespace

namespace {

TEST_F(render_fixture, ShortGapsAreWrittenThroughLongOnesJumpedOver) {
    r.set_style(render_style{});
    page p;
    for (int x = 1; x <= 80; ++x)
        p.set(x, 5, 'a', 0x1B);
    p.set(30, 5, 'b', 0x1E); // another colour
    draw(p);
    page q = p;
    q.set(10, 5, 'X', 0x1B);
    q.set(13, 5, 'Y', 0x1B); // two same-colour cells between: cheaper to write
    q.set(29, 5, 'Z', 0x1B);
    q.set(31, 5, 'W', 0x1B); // the cell between has other colours: jumped
    q.set(50, 5, 'V', 0x1B); // far away: jumped
    EXPECT_EQ(draw(q), "\x1b[5;10H\x1b[96;44mXaaY\x1b[29GZ\x1b[31GW\x1b[50GV");
}

} // namespace
