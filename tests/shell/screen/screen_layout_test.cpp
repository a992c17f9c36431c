// SPDX-License-Identifier: MIT
#include "screen_fixture.h"

using namespace screen_test;

namespace {

struct cell_case {
    int x, y;
    unsigned char ch, attr;
    const char* what;
};

class LayoutTest : public ScreenTest {};

} // namespace

TEST_F(LayoutTest, MenuBarHasFourItemsOnACyanRow) {
    MakeScreen();
    EXPECT_EQ(pc::test::row(1), std::string("    ") + "  Apple ][" + std::string(15, ' ') +
                                    "  File " + std::string(8, ' ') + "  Options " +
                                    std::string(12, ' ') + "  MS DOS" + std::string(6, ' '));
    for (int x = 1; x <= 80; ++x)
        EXPECT_EQ(pc::test::attr(x, 1), palette::Menu_bar) << x;
    EXPECT_EQ(Up_end[0], 16);
    EXPECT_EQ(Up_start[3], 67);
    EXPECT_EQ(pc::test::row(1, 67, 74), "  MS DOS");
}

TEST_F(LayoutTest, KeyBarFillsRowWithoutScrolling) {
    MakeScreen();
    EXPECT_EQ(pc::test::row(25), " 1Help   2Info   3Auto   4German 5Convrt 6Move   7Mkdir "
                                 " 8Delete 9PullDn10Quit  ");
    for (int k = 1; k <= 10; ++k) {
        const int first = 8 * k - 7;
        EXPECT_EQ(pc::test::attr(first, 25), palette::Key_number) << k;
        EXPECT_EQ(pc::test::attr(first + 1, 25), palette::Key_number) << k;
        for (int x = first + 2; x < first + 8 && x <= 80; ++x)
            EXPECT_EQ(pc::test::attr(x, 25), palette::Key_label) << k << " at " << x;
    }
    // The menu bar still on row 1 shows that nothing scrolled.
    EXPECT_EQ(pc::test::row(1, 5, 14), "  Apple ][");
}

TEST_F(LayoutTest, AltLabelsLeaveEmptyKeysBlank) {
    MakeScreen();
    MakeDownMenu(1);
    EXPECT_EQ(pc::test::row(25), " 1Left   2Right  3       4USA    5       6Rename 7      "
                                 " 8       9      10      ");
    EXPECT_EQ(pc::test::attr(80, 25), palette::Key_label);
    for (int x = 19; x <= 24; ++x)
        EXPECT_EQ(pc::test::attr(x, 25), palette::Key_label) << x;
}

TEST_F(LayoutTest, PanelFramesJointsAndHeaders) {
    MakeScreen();
    for (int pane = 0; pane < 2; ++pane) {
        const int o = pane * 40; // columns counted from the panel's first
        const cell_case cells[] = {
            {o + 1, 2, 201, palette::Panel, "top left"},
            {o + 40, 2, 187, palette::Panel, "top right"},
            {o + 1, 23, 200, palette::Panel, "bottom left"},
            {o + 40, 23, 188, palette::Panel, "bottom right"},
            {o + 2, 2, 205, palette::Panel, "top edge"},
            {o + 20, 23, 205, palette::Panel, "bottom edge"},
            {o + 1, 10, 186, palette::Panel, "left side"},
            {o + 40, 22, 186, palette::Panel, "right side"},
            {o + 14, 2, 209, palette::Panel, "column joint"},
            {o + 24, 2, 209, palette::Panel, "column joint"},
            {o + 33, 2, 209, palette::Panel, "column joint"},
            {o + 14, 3, 179, palette::Panel, "column line"},
            {o + 33, 3, 179, palette::Panel, "column line"},
            {o + 14, 21, 193, palette::Panel, "column end"},
            {o + 24, 21, 193, palette::Panel, "column end"},
            {o + 1, 21, 199, palette::Panel, "separator left"},
            {o + 40, 21, 182, palette::Panel, "separator right"},
            {o + 2, 21, 196, palette::Panel, "separator"},
            {o + 39, 21, 196, palette::Panel, "separator"},
            {o + 7, 3, 'N', palette::Header, "Name"},
            {o + 17, 3, 'S', palette::Header, "Size"},
            {o + 27, 3, 'D', palette::Header, "Date"},
            {o + 35, 3, 'T', palette::Header, "Time"},
            {o + 38, 3, 'e', palette::Header, "Time"},
            {o + 14, 4, ' ', palette::Panel, "file rows blank"},
            {o + 2, 20, ' ', palette::Panel, "file rows blank"},
            {o + 20, 22, ' ', palette::Panel, "current-file line"},
        };
        for (const cell_case& c : cells) {
            EXPECT_EQ(pc::test::ch(c.x, c.y), c.ch) << c.what << " (" << c.x << ", " << c.y << ")";
            EXPECT_EQ(pc::test::attr(c.x, c.y), c.attr)
                << c.what << " (" << c.x << ", " << c.y << ")";
        }
    }
    // MakeScreen ends with the right panel's window and its colours.
    pc::text_info info;
    pc::gettextinfo(&info);
    EXPECT_EQ(std::string({char(info.winleft), char(info.wintop), char(info.winright),
                           char(info.winbottom), char(info.attribute)}),
              std::string({41, 2, 80, 23, 0x1B}));
}

TEST_F(LayoutTest, ClearPaneBlanksOnlyTheFileRows) {
    MakeScreen();
    Screen.page[((5 - 1) * 80 + 10 - 1) * 2] = 'X'; // a file row of the left panel
    Screen.page[((5 - 1) * 80 + 50 - 1) * 2] = 'Y'; // one of the right panel
    ClearPane(0);
    EXPECT_EQ(pc::test::ch(10, 5), ' ');
    EXPECT_EQ(pc::test::ch(50, 5), 'Y');
    EXPECT_EQ(pc::test::ch(1, 5), 186);
    EXPECT_EQ(pc::test::ch(14, 21), 193);
}

TEST_F(LayoutTest, SheetShadowIsShiftedTwoRightOneDown) {
    Scribble();
    const std::string before = Snapshot();
    pc::window(5, 5, 60, 20);
    pc::textattr(0x4E);
    MakeSheet(10, 5, 20, 8, 2);
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            const bool inside = x >= 10 && x <= 20 && y >= 5 && y <= 8;
            const bool right = (x == 21 || x == 22) && y >= 6 && y <= 8;
            const bool below = y == 9 && x >= 12 && x <= 22;
            const std::size_t at = ((y - 1) * 80 + (x - 1)) * 2;
            if (inside) {
                EXPECT_EQ(pc::test::ch(x, y), ' ') << x << "," << y;
                EXPECT_EQ(pc::test::attr(x, y), 0x2E) << x << "," << y;
            } else {
                EXPECT_EQ(pc::test::ch(x, y), static_cast<unsigned char>(before[at]))
                    << x << "," << y;
                const unsigned char want = right || below ? 7 : before[at + 1];
                EXPECT_EQ(pc::test::attr(x, y), want) << x << "," << y;
            }
        }
    pc::text_info info;
    pc::gettextinfo(&info);
    EXPECT_EQ(info.winleft, 5);
    EXPECT_EQ(info.winbottom, 20);
    EXPECT_EQ(info.attribute, 0x4E);
}

TEST_F(LayoutTest, SingleFrameOnBottomRowWindowDoesNotScroll) {
    MakeScreen();
    pc::window(30, 20, 50, 25);
    pc::textattr(0x70);
    MakeFrame(0);
    EXPECT_EQ(pc::test::ch(30, 20), 218);
    EXPECT_EQ(pc::test::ch(50, 20), 191);
    EXPECT_EQ(pc::test::ch(30, 25), 192);
    EXPECT_EQ(pc::test::ch(50, 25), 217);
    EXPECT_EQ(pc::test::ch(40, 25), 196);
    EXPECT_EQ(pc::test::ch(30, 22), 179);
    EXPECT_EQ(pc::test::row(1, 5, 14), "  Apple ][");
    pc::text_info info;
    pc::gettextinfo(&info);
    EXPECT_EQ(info.winbottom, 25);
}

TEST_F(LayoutTest, AttributeOnlyChanges) {
    Scribble();
    pc::window(10, 5, 30, 10);
    ChLineAttr(2, 3, 4, 0x5F); // window row 2 = screen row 6, columns 12..15
    ChAttr(1, 1, 0x4F);
    Shadow(80, 25);
    EXPECT_EQ(pc::test::attr(11, 6), 0x10 + (11 % 7) + 1);
    for (int x = 12; x <= 15; ++x)
        EXPECT_EQ(pc::test::attr(x, 6), 0x5F) << x;
    EXPECT_EQ(pc::test::attr(16, 6), 0x10 + (16 % 7) + 1);
    EXPECT_EQ(pc::test::ch(12, 6), 'a' + (12 + 6) % 26);
    EXPECT_EQ(pc::test::attr(1, 1), 0x4F);
    EXPECT_EQ(pc::test::attr(80, 25), palette::Shadow);
}

TEST(Cursor, ShapeHidesAndShows) {
    pc::test::reset();
    CursorOff();
    EXPECT_FALSE(pc::console::cursor_visible());
    CursorOn();
    EXPECT_TRUE(pc::console::cursor_visible());
}
