// SPDX-License-Identifier: MIT
// Rectangles of cells: gettext/puttext layout and bounds, movetext with
// overlapping source and target.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/pc.h"
#include "platform/pc_test.h"

namespace {

using pc::test::attr;
using pc::test::ch;

// Every cell distinct: character from its column, attribute from its row.
void fill_pattern() {
    unsigned char* page = pc::video_memory(pc::Colour_segment, 0);
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            page[((y - 1) * 80 + x - 1) * 2] = static_cast<unsigned char>(x + 32);
            page[((y - 1) * 80 + x - 1) * 2 + 1] = static_cast<unsigned char>(y);
        }
}

std::vector<unsigned char> snapshot() {
    const unsigned char* page = pc::console::visible_page();
    return std::vector<unsigned char>(page, page + 4000);
}

class ConsoleRect : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::test::reset();
        fill_pattern();
    }
};

TEST_F(ConsoleRect, GettextPuttextRoundTripRowByRow) {
    unsigned char saved[3 * 4 * 2];
    ASSERT_EQ(pc::gettext(10, 5, 13, 7, saved), 1);
    // Row by row, character then attribute.
    EXPECT_EQ(saved[0], 10 + 32);
    EXPECT_EQ(saved[1], 5);
    EXPECT_EQ(saved[7], 5); // last attribute of the first row
    EXPECT_EQ(saved[8], 10 + 32);
    EXPECT_EQ(saved[9], 6);

    pc::window(1, 1, 80, 25);
    pc::clrscr();
    ASSERT_EQ(pc::puttext(70, 20, 73, 22, saved), 1);
    EXPECT_EQ(ch(70, 20), 10 + 32);
    EXPECT_EQ(ch(73, 22), 13 + 32);
    EXPECT_EQ(attr(73, 22), 7);
    EXPECT_EQ(attr(71, 21), 6);
    EXPECT_EQ(ch(74, 20), ' ');
    EXPECT_EQ(ch(70, 23), ' ');
}

TEST_F(ConsoleRect, RectanglesOffScreenDoNothing) {
    const int bad[][4] = {{0, 1, 5, 5},   {1, 0, 5, 5}, {76, 1, 81, 5},
                          {1, 22, 5, 26}, {6, 1, 5, 5}, {1, 6, 5, 5}};
    unsigned char buffer[4000];
    std::memset(buffer, 0xEE, sizeof buffer);
    auto before = snapshot();
    for (const auto& r : bad) {
        SCOPED_TRACE(testing::Message() << r[0] << "," << r[1] << "-" << r[2] << "," << r[3]);
        EXPECT_EQ(pc::gettext(r[0], r[1], r[2], r[3], buffer), 0);
        EXPECT_EQ(buffer[0], 0xEE);
        EXPECT_EQ(pc::puttext(r[0], r[1], r[2], r[3], buffer), 0);
        EXPECT_EQ(pc::movetext(r[0], r[1], r[2], r[3], 10, 10), 0);
    }
    EXPECT_EQ(pc::movetext(1, 1, 10, 10, 75, 1), 0); // target runs off the right
    EXPECT_EQ(pc::movetext(1, 1, 10, 10, 1, 20), 0); // and off the bottom
    EXPECT_EQ(snapshot(), before);
}

// movetext must give what copying through a separate buffer gives, for
// every direction of overlap.
TEST_F(ConsoleRect, MovetextOverlapInEveryDirection) {
    const int moves[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 2}, {-3, -2}, {2, -1}, {-2, 1}};
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << "dx " << m[0] << " dy " << m[1]);
        fill_pattern();
        std::array<unsigned char, 10 * 6 * 2> expected;
        pc::gettext(20, 8, 29, 13, expected.data());
        auto before = snapshot();
        ASSERT_EQ(pc::movetext(20, 8, 29, 13, 20 + m[0], 8 + m[1]), 1);
        std::array<unsigned char, 10 * 6 * 2> moved;
        pc::gettext(20 + m[0], 8 + m[1], 29 + m[0], 13 + m[1], moved.data());
        EXPECT_EQ(moved, expected);
        // Source cells outside the target keep what they had.
        const unsigned char* page = pc::console::visible_page();
        int outside_x = m[0] > 0 ? 20 : 29, outside_y = m[1] > 0 ? 8 : 13;
        if (m[0] != 0) {
            int off = ((outside_y - 1) * 80 + outside_x - 1) * 2;
            EXPECT_EQ(page[off], before[off]);
        }
    }
}

TEST_F(ConsoleRect, MovetextWithLeftPastRightDoesNothing) {
    auto before = snapshot();
    EXPECT_EQ(pc::movetext(30, 5, 29, 8, 1, 1), 0);
    EXPECT_EQ(snapshot(), before);
}

} // namespace
