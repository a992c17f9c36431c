// SPDX-License-Identifier: MIT
// The renderer's three writers on their own: the cursor writer's moves and
// visibility, the attribute writer's codes from one state to the next, and
// the glyph mapper's characters in each set.
#include <gtest/gtest.h>

#include <string>

#include "platform/tty/attribute_writer.h"
#include "platform/tty/cursor_writer.h"
#include "platform/tty/glyph_mapper.h"

namespace {

using namespace pc::tty;

struct buffer {
    char bytes[256];
    output_buffer w{bytes, sizeof bytes};
    std::string take() {
        std::string s(w.text());
        w.length = 0;
        return s;
    }
};

TEST(CursorWriter, MovesWithTheShortestSequenceAndOnlyWhenNeeded) {
    struct step {
        int x, y;
        const char* sent;
    } const steps[] = {
        {0, 0, "\x1b[H"},   // from nowhere known: CUP
        {0, 0, ""},         // already there
        {9, 0, "\x1b[10G"}, // along the row: CHA
        {0, 4, "\x1b[5H"},  // first column of another row
        {79, 24, "\x1b[25;80H"},
    };
    cursor_writer c;
    buffer b;
    for (const step& s : steps) {
        c.move_to(b.w, s.x, s.y);
        EXPECT_EQ(b.take(), s.sent) << s.x << "," << s.y;
    }
    // A character in the last column leaves the place unknown: the next
    // move names the row again.
    c.wrote_one();
    c.move_to(b.w, 5, 24);
    EXPECT_EQ(b.take(), "\x1b[25;6H");
    c.wrote_one();
    EXPECT_TRUE(c.at(6, 24));
}

TEST(CursorWriter, ShowsAndHidesOnlyOnAChange) {
    cursor_writer c;
    buffer b;
    EXPECT_FALSE(c.settled(false, 0, 0));
    c.hide(b.w);
    EXPECT_EQ(b.take(), "\x1b[?25l"); // the first word is always said
    c.hide(b.w);
    EXPECT_EQ(b.take(), "");
    EXPECT_TRUE(c.settled(false, 3, 3));
    c.move_to(b.w, 2, 2);
    c.show(b.w);
    EXPECT_EQ(b.take(), "\x1b[3;3H\x1b[?25h");
    EXPECT_TRUE(c.settled(true, 2, 2));
    EXPECT_FALSE(c.settled(true, 3, 2));
}

TEST(AttributeWriter, AddsWhatIsNewAndResetsToTakeAnythingAway) {
    sgr_state plain{37, 40};
    sgr_state bright = plain;
    bright.foreground = 97;
    sgr_state bold_blue{34, 40, true};
    sgr_state blinking = bold_blue;
    blinking.blink = true;
    struct step {
        sgr_state to;
        const char* sent;
    } const steps[] = {
        {plain, "\x1b[0;37;40m"}, // nothing known: from a reset
        {plain, ""},
        {bright, "\x1b[97m"},
        {bold_blue, "\x1b[1;34m"},
        {blinking, "\x1b[5m"},
        {bold_blue, "\x1b[0;1;34;40m"}, // blink off: reset, then the rest
        {sgr_state{}, "\x1b[0m"},
    };
    attribute_writer a;
    buffer b;
    for (const step& s : steps)
        EXPECT_EQ((a.set(b.w, s.to), b.take()), s.sent);
    a.reset_to_default();
    a.set(b.w, sgr_state{});
    EXPECT_EQ(b.take(), "");
}

TEST(GlyphMapper, EachSetWritesItsOwnCharacters) {
    const unsigned char line = 0xC4, e_acute = 0x82, triangle = 0x10;
    buffer b;
    glyph_mapper utf8;
    for (unsigned char c : {line, static_cast<unsigned char>('A'), e_acute, triangle})
        utf8.put(b.w, c);
    EXPECT_EQ(b.take(), "\xe2\x94\x80"
                        "A\xc3\xa9\xe2\x96\xba");

    render_style lines;
    lines.glyphs = glyph_set::line_drawing;
    lines.set_acsc("qq++");
    glyph_mapper vt100;
    vt100.set_style(lines);
    for (unsigned char c : {line, line, static_cast<unsigned char>('A'), e_acute, triangle})
        vt100.put(b.w, c);
    EXPECT_TRUE(vt100.in_line_drawing());
    vt100.end(b.w);
    EXPECT_FALSE(vt100.in_line_drawing());
    // The set is entered once for a run and left for a plain character; a
    // glyph the terminal's set lacks is its ASCII stand-in.
    EXPECT_EQ(b.take(), "\x1b(0qq\x1b(BAe\x1b(0+\x1b(B");

    render_style ascii;
    ascii.glyphs = glyph_set::ascii;
    glyph_mapper plain;
    plain.set_style(ascii);
    for (unsigned char c : {line, e_acute, triangle})
        plain.put(b.w, c);
    EXPECT_EQ(b.take(), "-e>");
}

TEST(OutputBuffer, DropsWhatDoesNotFitAndNeverOverruns) {
    char bytes[8] = {};
    output_buffer w{bytes, 6};
    w.put("abcd");
    w.number(123);
    w.put('x');
    w.put('y');
    EXPECT_EQ(w.text(), "abcdxy");
    w.put('z');
    EXPECT_EQ(w.length, 6u);
    EXPECT_EQ(bytes[6], 0);
}

} // namespace
