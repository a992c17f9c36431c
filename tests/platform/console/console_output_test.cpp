// SPDX-License-Identifier: MIT
// conio text output on the test back end: cursor movement, wrapping,
// scrolling at the window's last cell, control codes, windows and colours.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "platform/pc_test.h"

namespace {

using pc::test::attr;
using pc::test::ch;
using pc::test::row;

class ConsoleOutput : public ::testing::Test {
  protected:
    void SetUp() override { pc::test::reset(); }
};

std::string text_info_str(const pc::text_info& t) {
    char s[96];
    std::snprintf(s, sizeof s, "win %d,%d-%d,%d attr %d norm %d mode %d %dx%d cur %d,%d", t.winleft,
                  t.wintop, t.winright, t.winbottom, t.attribute, t.normattr, t.currmode,
                  t.screenwidth, t.screenheight, t.curx, t.cury);
    return s;
}

TEST_F(ConsoleOutput, FreshConsoleIsBlankGreyFullScreenHomeVisibleCursor) {
    pc::text_info t;
    pc::gettextinfo(&t);
    EXPECT_EQ(text_info_str(t), "win 1,1-80,25 attr 7 norm 7 mode 3 80x25 cur 1,1");
    EXPECT_EQ(row(1), std::string(80, ' '));
    EXPECT_EQ(attr(80, 25), 7);
    EXPECT_TRUE(pc::console::cursor_visible());
    EXPECT_EQ(pc::video_get_state().mode, 3);
    EXPECT_EQ(pc::video_get_state().page, 0);
}

TEST_F(ConsoleOutput, WritesInCurrentAttributeAndWrapsAtWindowEdge) {
    pc::window(11, 5, 20, 8);
    pc::textattr(0x1E);
    pc::gotoxy(8, 1);
    pc::cputs("ABCDEFG");
    EXPECT_EQ(row(5, 10, 21), "        ABC ");
    EXPECT_EQ(row(6, 10, 21), " DEFG       ");
    EXPECT_EQ(attr(18, 5), 0x1E);
    EXPECT_EQ(attr(21, 5), 7); // outside the window: untouched
    EXPECT_EQ(pc::wherex(), 5);
    EXPECT_EQ(pc::wherey(), 2);
    EXPECT_EQ(pc::console::cursor_x(), 15); // absolute
    EXPECT_EQ(pc::console::cursor_y(), 6);

    pc::text_info t;
    pc::gettextinfo(&t);
    EXPECT_EQ(text_info_str(t), "win 11,5-20,8 attr 30 norm 7 mode 3 80x25 cur 5,2");
}

TEST_F(ConsoleOutput, WritingLastCellOfWindowScrollsItUpAtOnce) {
    // Cells around the window must survive the scroll.
    pc::gotoxy(4, 1);
    pc::cputs("xxxxxxx");
    pc::gotoxy(4, 5);
    pc::cputs("yyyyyyy");
    pc::window(5, 2, 8, 4);
    pc::textattr(0x4F);
    pc::cputs("aaaabbbbcccc"); // exactly fills the window
    EXPECT_EQ(row(1, 4, 10), "xxxxxxx");
    EXPECT_EQ(row(2, 4, 9), " bbbb ");
    EXPECT_EQ(row(3, 4, 9), " cccc ");
    EXPECT_EQ(row(4, 4, 9), "      ");
    EXPECT_EQ(attr(5, 4), 0x4F); // the row that came in
    EXPECT_EQ(attr(4, 4), 7);
    EXPECT_EQ(row(5, 4, 10), "yyyyyyy");
    EXPECT_EQ(pc::wherex(), 1);
    EXPECT_EQ(pc::wherey(), 3);
}

TEST_F(ConsoleOutput, LastCellOfScreenScrollsWholeScreen) {
    pc::cputs("top");
    pc::gotoxy(80, 25);
    pc::putch('Z');
    EXPECT_EQ(row(1, 1, 3), "   ");
    EXPECT_EQ(ch(80, 24), 'Z');
    EXPECT_EQ(ch(80, 25), ' ');
}

struct control_case {
    int code;
    int x_after, y_after; // window-relative, starting from (3, 2)
    bool writes;
    int bells;
};

TEST_F(ConsoleOutput, ControlCodes) {
    const control_case cases[] = {
        {7, 3, 2, false, 1},  // bell: nothing written, cursor stays
        {8, 2, 2, false, 0},  // backspace: one left
        {10, 3, 3, false, 0}, // line feed: down, same column
        {13, 1, 2, false, 0}, // carriage return
        {0, 4, 2, true, 0},   // every other code shows its glyph
        {1, 4, 2, true, 0},   {9, 4, 2, true, 0},  {12, 4, 2, true, 0},
        {27, 4, 2, true, 0},  {31, 4, 2, true, 0},
    };
    for (const control_case& c : cases) {
        SCOPED_TRACE(c.code);
        pc::test::reset();
        pc::window(11, 6, 30, 10);
        pc::textattr(0x1F);
        pc::gotoxy(3, 2);
        EXPECT_EQ(pc::putch(c.code), c.code);
        EXPECT_EQ(pc::wherex(), c.x_after);
        EXPECT_EQ(pc::wherey(), c.y_after);
        EXPECT_EQ(ch(13, 7), c.writes ? c.code : ' ');
        EXPECT_EQ(attr(13, 7), c.writes ? 0x1F : 7);
        EXPECT_EQ(pc::test::bells(), c.bells);
    }
}

TEST_F(ConsoleOutput, BackspaceStopsAtWindowColumnOneAndLineFeedScrollsAtBottom) {
    pc::window(11, 6, 30, 7);
    pc::putch(8);
    EXPECT_EQ(pc::wherex(), 1);
    pc::cputs("one");
    pc::gotoxy(5, 2);
    pc::putch(10);
    EXPECT_EQ(row(6, 11, 13), "   "); // "one" scrolled out of the window
    EXPECT_EQ(pc::wherex(), 5);
    EXPECT_EQ(pc::wherey(), 2);
    pc::cputs("\r\ntwo");
    EXPECT_EQ(row(6, 11, 13), "   ");
    EXPECT_EQ(row(7, 11, 13), "two");
}

TEST_F(ConsoleOutput, WindowIgnoredWhenEmptyOrOffScreen) {
    pc::window(41, 2, 80, 23);
    pc::gotoxy(5, 5);
    const int bad[][4] = {
        {10, 5, 9, 6},   {10, 5, 12, 4},  {0, 1, 10, 10}, {1, 0, 10, 10},
        {70, 1, 81, 10}, {1, 20, 10, 26}, {81, 1, 81, 1},
    };
    for (const auto& w : bad) {
        SCOPED_TRACE(testing::Message() << w[0] << "," << w[1] << "-" << w[2] << "," << w[3]);
        pc::window(w[0], w[1], w[2], w[3]);
        pc::text_info t;
        pc::gettextinfo(&t);
        EXPECT_EQ(text_info_str(t), "win 41,2-80,23 attr 7 norm 7 mode 3 80x25 cur 5,5");
    }
    pc::window(80, 25, 80, 25); // a single cell is a window
    pc::text_info t;
    pc::gettextinfo(&t);
    EXPECT_EQ(text_info_str(t), "win 80,25-80,25 attr 7 norm 7 mode 3 80x25 cur 1,1");
}

TEST_F(ConsoleOutput, GotoxyIgnoredOutsideWindow) {
    pc::window(11, 6, 30, 10);
    pc::gotoxy(4, 3);
    const int bad[][2] = {{0, 1}, {1, 0}, {21, 1}, {1, 6}, {-5, 2}};
    for (const auto& p : bad) {
        pc::gotoxy(p[0], p[1]);
        EXPECT_EQ(pc::wherex(), 4);
        EXPECT_EQ(pc::wherey(), 3);
    }
    pc::gotoxy(20, 5);
    EXPECT_EQ(pc::console::cursor_x(), 30);
    EXPECT_EQ(pc::console::cursor_y(), 10);
}

TEST_F(ConsoleOutput, ColourSettersKeepTheirBits) {
    struct colour_case {
        int start;
        char op; // c textcolor, b textbackground, a textattr
        int arg;
        int expected;
    };
    const colour_case cases[] = {
        {0x17, 'c', 14, 0x1E},   {0x17, 'c', 0x8E, 0x9E}, // blink comes with the colour
        {0x9E, 'c', 3, 0x13},    {0x17, 'c', 0x7F, 0x1F}, // only 0x8F of the colour counts
        {0x1E, 'b', 4, 0x4E},    {0x1E, 'b', 15, 0x7E},   // 15 gives light grey
        {0x9E, 'b', 2, 0xAE},    {0x1E, 'b', 8, 0x0E},    // blink stays; 8 is black
        {0x00, 'a', 0xCF, 0xCF},
    };
    for (const colour_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << " " << c.arg);
        pc::textattr(c.start);
        if (c.op == 'c') pc::textcolor(c.arg);
        if (c.op == 'b') pc::textbackground(c.arg);
        if (c.op == 'a') pc::textattr(c.arg);
        pc::text_info t;
        pc::gettextinfo(&t);
        EXPECT_EQ(t.attribute, c.expected);
    }
}

TEST_F(ConsoleOutput, ClrscrAndClreolStayInWindowInCurrentAttribute) {
    for (int y = 1; y <= 25; ++y) {
        pc::gotoxy(1, y);
        pc::textattr(7);
        for (int x = 1; x < 80; ++x)
            pc::putch('#');
    }
    pc::window(21, 4, 40, 6);
    pc::textattr(0x3B);
    pc::gotoxy(15, 2);
    pc::clreol();
    EXPECT_EQ(row(5, 19, 42), "################      ##");
    EXPECT_EQ(attr(35, 5), 0x3B);
    EXPECT_EQ(attr(34, 5), 7);
    EXPECT_EQ(pc::wherex(), 15);

    pc::textbackground(4);
    pc::clrscr();
    EXPECT_EQ(row(3, 20, 41), std::string(22, '#'));
    EXPECT_EQ(row(4, 20, 41), "#" + std::string(20, ' ') + "#");
    EXPECT_EQ(row(6, 20, 41), "#" + std::string(20, ' ') + "#");
    EXPECT_EQ(row(7, 20, 41), std::string(22, '#'));
    EXPECT_EQ(attr(21, 4), 0x4B);
    EXPECT_EQ(pc::wherex(), 1);
    EXPECT_EQ(pc::wherey(), 1);
}

TEST_F(ConsoleOutput, CprintfFormatsThenWritesLikeCputs) {
    pc::window(1, 1, 10, 25);
    EXPECT_EQ(pc::cprintf("%2d|%-6s|%c", 7, "ab", 'z'), 11);
    EXPECT_EQ(row(1, 1, 10), " 7|ab    |");
    EXPECT_EQ(row(2, 1, 2), "z ");

    // Longer than any buffer a caller could need: bounded, never overrun.
    std::string lots(5000, 'q');
    int n = pc::cprintf("%s", lots.c_str());
    EXPECT_GT(n, 2000);
    EXPECT_LT(n, 5000);
}

TEST_F(ConsoleOutput, TextmodeSwitchesAndClearsInGrey) {
    pc::textattr(0x1E);
    pc::window(5, 5, 20, 20);
    pc::cputs("junk");
    pc::textmode(pc::C40);
    pc::text_info t;
    pc::gettextinfo(&t);
    EXPECT_EQ(text_info_str(t), "win 1,1-40,25 attr 7 norm 7 mode 1 40x25 cur 1,1");
    pc::textmode(pc::C80);
    pc::gettextinfo(&t);
    EXPECT_EQ(text_info_str(t), "win 1,1-80,25 attr 7 norm 7 mode 3 80x25 cur 1,1");
    EXPECT_EQ(row(5, 1, 80), std::string(80, ' '));
    EXPECT_EQ(attr(5, 5), 7);

    pc::textmode(42); // not a text mode: nothing happens
    EXPECT_EQ(pc::console::mode(), 3);
}

} // namespace
