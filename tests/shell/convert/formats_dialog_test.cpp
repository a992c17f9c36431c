// SPDX-License-Identifier: MIT
// The conversion-format dialog: highlighting of the allowed targets, the
// arrow's shapes, and the keys.
#include <gtest/gtest.h>

#include "convert/convert.h"
#include "support/shell_fixture.h"

using namespace testing_support;

namespace {

class FormatsDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh_shell();
        for (int i = 0; i < 4; ++i)
            Conversion.target_of[0][i] = L2R_default[i];
        for (int j = 0; j < 5; ++j)
            Conversion.target_of[1][j] = R2L_default[j];
    }

    // Opens the dialog, runs `keys` and stops before the dialog closes, so
    // the screen can be read.
    void OpenAndStop(int kind) { EXPECT_THROW(SetFormats(kind), pc::test::script_exhausted); }

    static std::string ArrowRow(int index) { return pc::test::row(8 + index, 34, 44); }
};

const std::string H(5, '\xC4'); // five horizontal lines

} // namespace

TEST_F(FormatsDialog, OpensOnTheFirstSourceWithItsTargetsHighlighted) {
    OpenAndStop(0);
    EXPECT_TRUE(on_screen(" Conversion formats "));
    EXPECT_EQ(pc::test::row(8, 8, 32), "     AppleWorks data base");
    EXPECT_EQ(pc::test::row(10, 8, 32), "AppleWorks word processor");
    EXPECT_EQ(pc::test::row(12, 46, 70), "WordPerfect              ");
    EXPECT_EQ(pc::test::attr(8, 8), palette::Format_highlight);  // source adb
    EXPECT_EQ(pc::test::attr(46, 8), palette::Format_highlight); // dbf, allowed
    EXPECT_EQ(pc::test::attr(46, 9), palette::Format_highlight); // dtf, allowed
    EXPECT_EQ(pc::test::attr(46, 10), palette::Cyan_window);     // txt, not allowed for adb
    EXPECT_EQ(pc::test::attr(8, 9), palette::Cyan_window);
    // adb -> dbf: both index 0, one straight line ending in the head.
    EXPECT_EQ(ArrowRow(0), H + H + "\x10");
    EXPECT_EQ(pc::test::attr(34, 8), palette::Format_arrow);
    EXPECT_EQ(pc::test::row(13, 11, 68),
              " PgUp PgDn select source   \x18 \x19 select target   Enter ends ");
    EXPECT_EQ(pc::test::attr(11, 13) & 0x0F, 8);
}

TEST_F(FormatsDialog, ArrowBendsDownAndUp) {
    // awp (source 2) -> wp (4): down from row 10 to row 12.
    pc::test::ext(pc::scan::PgDn);
    pc::test::ext(pc::scan::PgDn);
    OpenAndStop(0);
    EXPECT_EQ(ArrowRow(2), H + "\xBF     ");
    EXPECT_EQ(ArrowRow(3), std::string(5, ' ') + "\xB3     ");
    EXPECT_EQ(ArrowRow(4), std::string(5, ' ') + "\xC0" + std::string(4, '\xC4') + "\x10");
    EXPECT_EQ(pc::test::attr(8, 10), palette::Format_highlight);
    EXPECT_EQ(pc::test::attr(8, 8), palette::Cyan_window);        // adb back to normal
    EXPECT_EQ(pc::test::attr(46, 10), palette::Format_highlight); // txt allowed for awp
    EXPECT_EQ(pc::test::attr(46, 8), palette::Cyan_window);
}

TEST_F(FormatsDialog, UpChoosesTheEarlierTargetAndKeepsIt) {
    // awp: Up moves wp -> txt (index 2, the same row as the source).
    pc::test::ext(pc::scan::PgDn);
    pc::test::ext(pc::scan::PgDn);
    pc::test::ext(pc::scan::Up);
    pc::test::ext(pc::scan::Up); // first allowed target already: nothing
    pc::test::key(27);
    SetFormats(0);
    EXPECT_EQ(Conversion.target_of[0][2], 2);
}

TEST_F(FormatsDialog, ArrowGoingUp) {
    // Right side: wk1 (source 3) -> asp (1): up from row 11 to row 9.
    for (int i = 0; i < 3; ++i)
        pc::test::ext(pc::scan::PgDn);
    OpenAndStop(1);
    EXPECT_EQ(ArrowRow(1), std::string(5, ' ') + "\xDA" + std::string(4, '\xC4') + "\x10");
    EXPECT_EQ(ArrowRow(2), std::string(5, ' ') + "\xB3     ");
    EXPECT_EQ(ArrowRow(3), H + "\xD9     ");
    // The right side's dialog lists the five DOS formats on the left.
    EXPECT_EQ(pc::test::row(12, 8, 32), "              WordPerfect");
    EXPECT_EQ(pc::test::row(11, 46, 70), "Generic word processor   ");
}

TEST_F(FormatsDialog, SingleTargetsAndEndsDoNotMove) {
    pc::test::ext(pc::scan::PgUp); // already on the first source
    pc::test::ext(pc::scan::PgDn); // asp
    pc::test::ext(pc::scan::Down); // its only target
    pc::test::ext(pc::scan::Up);
    for (int i = 0; i < 5; ++i)
        pc::test::ext(pc::scan::PgDn); // past the last source
    pc::test::ext(pc::scan::Down);     // gwp: txt -> wp
    pc::test::ext(pc::scan::Down);     // no wrap
    pc::test::key(13);
    SetFormats(0);
    EXPECT_EQ(Conversion.target_of[0][0], 0);
    EXPECT_EQ(Conversion.target_of[0][1], 3);
    EXPECT_EQ(Conversion.target_of[0][3], 4);
}

TEST_F(FormatsDialog, TheScreenIsPutBack) {
    for (int y = 1; y <= 25; ++y) {
        pc::gotoxy(1, y);
        pc::textattr(palette::Panel);
        pc::cputs(y == 25 ? "below" : "under");
    }
    const std::string before = pc::test::row(10);
    pc::window(41, 2, 80, 23);
    pc::textattr(palette::Panel);
    pc::test::key(27);
    SetFormats(1);
    EXPECT_EQ(pc::test::row(10), before);
    pc::text_info info;
    pc::gettextinfo(&info);
    EXPECT_EQ(info.winleft, 41);
    EXPECT_EQ(info.wintop, 2);
    EXPECT_EQ(info.winright, 80);
    EXPECT_EQ(info.winbottom, 23);
    EXPECT_EQ(info.attribute, palette::Panel);
}
