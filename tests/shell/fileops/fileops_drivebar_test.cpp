// SPDX-License-Identifier: MIT
// The drive bar: its geometry for every size, and the buttons it draws.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fileops/fileops.h"
#include "support/shell_fixture.h"

namespace {

struct geometry_case {
    int pane, count;
    int barlen, side, width, l, r;
};

TEST(DriveBarGeometry, SizesAndClamping) {
    const geometry_case cases[] = {
        {0, 1, 6, 8, 30, 5, 35},   {1, 1, 6, 8, 30, 45, 75},  {0, 2, 6, 8, 38, 3, 41},
        {1, 2, 6, 8, 38, 40, 78},  {0, 3, 6, 3, 36, 3, 39},   {1, 3, 6, 3, 36, 42, 78},
        {0, 4, 4, 2, 34, 3, 37},   {1, 5, 4, 2, 40, 38, 78},  {0, 5, 4, 2, 40, 3, 43},
        {1, 6, 2, 1, 32, 44, 76},  {0, 10, 2, 1, 48, 3, 51},  {1, 10, 2, 1, 48, 30, 78},
        {0, 11, 0, 2, 32, 4, 36},  {1, 11, 0, 2, 32, 44, 76}, {0, 20, 0, 2, 50, 3, 53},
        {1, 20, 0, 2, 50, 28, 78},
    };
    for (const geometry_case& c : cases) {
        const drive_bar bar = DriveBarGeometry(c.pane, c.count);
        SCOPED_TRACE("pane " + std::to_string(c.pane) + ", " + std::to_string(c.count) + " drives");
        EXPECT_EQ(bar.barlen, c.barlen);
        EXPECT_EQ(bar.side, c.side);
        EXPECT_EQ(bar.width, c.width);
        EXPECT_EQ(bar.l, c.l);
        EXPECT_EQ(bar.r, c.r);
    }
}

class DriveBar : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::fresh_shell();
        std::memset(Fileops.drive_in_use, 0, sizeof Fileops.drive_in_use);
        Fileops.drive_count = 0;
    }
    void Present(const char* letters) {
        for (const char* p = letters; *p; ++p) {
            Fileops.drive_in_use[*p - 'A'] = 1;
            ++Fileops.drive_count;
        }
    }
    // Opens the bar of `pane` and leaves it on the screen: the script ends
    // while the buttons wait for a key.
    void OpenBar(int pane) { EXPECT_THROW(ChDrive(pane), pc::test::script_exhausted); }
    // The column of the highlighted (cyan) cell on the button row, or 0.
    int Highlighted() {
        for (int x = 1; x <= 80; ++x)
            if (pc::test::attr(x, 9) == palette::Button_highlight) return x;
        return 0;
    }
};

TEST_F(DriveBar, ThreeDrivesOnEitherPanel) {
    Present("ABC");
    Panels.drive[0] = 1;
    OpenBar(0);
    EXPECT_EQ(pc::test::row(9, 10, 32), "   A   "
                                        " "
                                        "   B   "
                                        " "
                                        "   C   ");
    for (int x = 18; x <= 24; ++x)
        EXPECT_EQ(pc::test::attr(x, 9), palette::Button_highlight) << x;
    EXPECT_EQ(pc::test::attr(16, 9), palette::Dialog);
    EXPECT_EQ(pc::test::ch(6, 8), 186); // the double frame at l + 3 and r - 3
    EXPECT_EQ(pc::test::ch(36, 8), 186);
    EXPECT_NE(pc::test::row(7, 6, 36).find(" Drive letter "), std::string::npos);
    EXPECT_NE(pc::test::row(8).find("Choose left drive"), std::string::npos);

    testing_support::fresh_console();
    Panels.drive[1] = 2;
    OpenBar(1);
    EXPECT_EQ(pc::test::row(9, 49, 71), "   A   "
                                        " "
                                        "   B   "
                                        " "
                                        "   C   ");
    EXPECT_EQ(Highlighted(), 65);
    EXPECT_EQ(pc::test::ch(45, 8), 186);
    EXPECT_EQ(pc::test::ch(75, 8), 186);
    EXPECT_NE(pc::test::row(8).find("Choose right drive"), std::string::npos);
}

TEST_F(DriveBar, ElevenDrivesAreBareLettersTwoColumnsApart) {
    Present("ACDEFGHIJKL");
    Panels.drive[0] = 2;
    OpenBar(0);
    // l = 4, side 2: the first button at 4 + 2 + 4.
    EXPECT_EQ(pc::test::row(9, 10, 30), "A C D E F G H I J K L");
    EXPECT_EQ(Highlighted(), 12);
}

TEST_F(DriveBar, UnlistedDriveHighlightsTheFirstButton) {
    Present("CD");
    Panels.drive[1] = 0;
    OpenBar(1);
    const drive_bar bar = DriveBarGeometry(1, 2);
    EXPECT_EQ(Highlighted(), bar.l + bar.side + 4);
}

TEST_F(DriveBar, MoreThanTwentyDrivesShowTheTwentyNearest) {
    Present("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const drive_bar bar = DriveBarGeometry(0, 20);
    const int first = bar.l + bar.side + 4;
    struct {
        int current;
        const char* letters;
        char highlighted;
    } cases[] = {
        {0, "ABCDEFGHIJKLMNOPQRST", 'A'},
        {12, "CDEFGHIJKLMNOPQRSTUV", 'M'},
        {25, "GHIJKLMNOPQRSTUVWXYZ", 'Z'},
    };
    for (const auto& c : cases) {
        SetUp();
        Present("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        Panels.drive[0] = c.current;
        OpenBar(0);
        std::string shown;
        for (int i = 0; i < 20; ++i)
            shown += static_cast<char>(pc::test::ch(first + 2 * i, 9));
        EXPECT_EQ(shown, c.letters);
        EXPECT_EQ(pc::test::ch(Highlighted(), 9), c.highlighted);
    }
}

TEST_F(DriveBar, EscChangesNothingAndRestoresTheScreen) {
    Present("ABC");
    Panels.drive[0] = 2;
    std::strcpy(Panels.path[0], "C:\\WORK");
    pc::window(1, 2, 40, 23);
    pc::textattr(palette::Panel);
    std::string before;
    for (int y = 1; y <= 25; ++y)
        before += pc::test::row(y);
    pc::test::key(27);
    EXPECT_EQ(ChDrive(0), 0);
    std::string after;
    for (int y = 1; y <= 25; ++y)
        after += pc::test::row(y);
    EXPECT_EQ(after, before);
    EXPECT_EQ(Panels.drive[0], 2);
    EXPECT_STREQ(Panels.path[0], "C:\\WORK");
    pc::text_info info;
    pc::gettextinfo(&info);
    EXPECT_EQ(info.winleft, 1);
    EXPECT_EQ(info.winright, 40);
    EXPECT_EQ(info.attribute, palette::Panel);
}

} // namespace
