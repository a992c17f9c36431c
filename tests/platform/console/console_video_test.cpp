// SPDX-License-Identifier: MIT
// The video BIOS services and emulated video memory: scrolling with a fill
// attribute, cursor shape, pages and the monochrome segment.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "platform/pc_test.h"

namespace {

using pc::test::attr;
using pc::test::ch;
using pc::test::row;

class ConsoleVideo : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::test::reset();
        // Row y holds its letter in every column.
        for (int y = 1; y <= 25; ++y) {
            pc::gotoxy(1, y);
            for (int x = 1; x <= 80 && !(x == 80 && y == 25); ++x)
                pc::putch('A' + y - 1);
        }
    }
};

TEST_F(ConsoleVideo, ScrollUpAndDownOneLineWithFill) {
    // Rows 4..20, columns 2..39 (1-based): the left panel's entry rows.
    pc::video_scroll_up(1, 0x1B, 3, 1, 19, 38);
    EXPECT_EQ(row(4, 1, 40), "D" + std::string(38, 'E') + "D");
    EXPECT_EQ(row(19, 1, 40), "S" + std::string(38, 'T') + "S");
    EXPECT_EQ(row(20, 1, 40), "T" + std::string(38, ' ') + "T");
    EXPECT_EQ(attr(2, 20), 0x1B);
    EXPECT_EQ(attr(39, 20), 0x1B);
    EXPECT_EQ(attr(40, 20), 7);
    EXPECT_EQ(row(21, 1, 40), std::string(40, 'U'));

    pc::video_scroll_down(1, 0x2C, 3, 1, 19, 38);
    EXPECT_EQ(row(4, 1, 40), "D" + std::string(38, ' ') + "D");
    EXPECT_EQ(attr(2, 4), 0x2C);
    EXPECT_EQ(row(5, 1, 40), "E" + std::string(38, 'E') + "E");
    EXPECT_EQ(row(20, 1, 40), "T" + std::string(38, 'T') + "T");
    EXPECT_EQ(row(3, 1, 40), std::string(40, 'C'));
}

TEST_F(ConsoleVideo, ScrollByZeroOrMoreThanHeightBlanksRectangle) {
    pc::video_scroll_up(0, 0x70, 0, 0, 1, 4);
    EXPECT_EQ(row(1, 1, 6), "     A");
    EXPECT_EQ(row(2, 1, 6), "     B");
    EXPECT_EQ(attr(5, 2), 0x70);
    pc::video_scroll_down(9, 0x07, 10, 10, 12, 12);
    EXPECT_EQ(row(10, 10, 14), "JJJJJ");
    EXPECT_EQ(row(11, 10, 14), "K   K");
    EXPECT_EQ(row(13, 10, 14), "M   M");
    EXPECT_EQ(row(14, 10, 14), "NNNNN");

    pc::video_scroll_up(2, 0x07, 19, 0, 22, 0); // several lines
    std::string column;
    for (int y = 19; y <= 24; ++y)
        column += static_cast<char>(ch(1, y));
    EXPECT_EQ(column, "SVW  X");
}

TEST_F(ConsoleVideo, CursorShapeStartLine0x20Hides) {
    auto generation = pc::console::generation();
    pc::video_set_cursor_shape(0x20, 0x20);
    EXPECT_FALSE(pc::console::cursor_visible());
    EXPECT_GT(pc::console::generation(), generation);
    pc::video_set_cursor_shape(7, 8);
    EXPECT_TRUE(pc::console::cursor_visible());
}

// A back end skips presents while the generation stands still, so direct
// writes into video memory must move it too.
TEST_F(ConsoleVideo, GenerationMovesOnDirectWritesAndOnlyOnChange) {
    auto g0 = pc::console::generation();
    EXPECT_EQ(pc::console::generation(), g0);
    pc::video_memory(pc::Colour_segment, 23 * 160)[0] = '>';
    auto g1 = pc::console::generation();
    EXPECT_GT(g1, g0);
    EXPECT_EQ(pc::console::generation(), g1);
    pc::gotoxy(3, 3);
    EXPECT_GT(pc::console::generation(), g1);
}

TEST_F(ConsoleVideo, VideoMemoryAddressesAndPages) {
    EXPECT_EQ(pc::video_memory(pc::Colour_segment, 0), pc::console::visible_page());
    EXPECT_EQ(pc::video_memory(0xB900, 0), pc::video_memory(pc::Colour_segment, 0x1000));
    EXPECT_NE(pc::video_memory(pc::Colour_segment, 8 * 4096 - 1), nullptr);
    EXPECT_EQ(pc::video_memory(pc::Colour_segment, 8 * 4096), nullptr);
    EXPECT_NE(pc::video_memory(pc::Mono_segment, 4095), nullptr);
    EXPECT_EQ(pc::video_memory(pc::Mono_segment, 4096), nullptr);
    EXPECT_EQ(pc::video_memory(0xA000, 0), nullptr);

    pc::test::set_video_page(2);
    EXPECT_EQ(pc::video_get_state().page, 2);
    unsigned char* page2 = pc::video_memory(pc::Colour_segment, 2 * 4096);
    EXPECT_EQ(pc::console::visible_page(), page2);
    pc::gotoxy(1, 1);
    pc::putch('*');
    EXPECT_EQ(page2[0], '*');
    EXPECT_EQ(*pc::video_memory(pc::Colour_segment, 0), 'A'); // page 0 untouched
}

TEST_F(ConsoleVideo, MonochromeModeWritesAtB000) {
    pc::test::reset(pc::MONO);
    EXPECT_EQ(pc::video_get_state().mode, 7);
    EXPECT_EQ(pc::video_get_state().page, 0);
    pc::textattr(0x70);
    pc::cputs("mono");
    unsigned char* mono = pc::video_memory(pc::Mono_segment, 0);
    EXPECT_EQ(mono[0], 'm');
    EXPECT_EQ(mono[1], 0x70);
    EXPECT_EQ(pc::console::visible_page(), mono);
    EXPECT_EQ(row(1, 1, 4), "mono");
    EXPECT_EQ(*pc::video_memory(pc::Colour_segment, 0), ' ');
}

} // namespace
