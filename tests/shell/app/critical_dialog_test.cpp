// SPDX-License-Identifier: MIT
// The dialog shown inside a DOS call on a drive that is not ready.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "support/shell_fixture.h"

namespace {

class CriticalDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::fresh_shell();
        pc::window(41, 2, 80, 23);
        pc::textattr(palette::Panel);
    }
    static std::string Screen() {
        std::string all;
        for (int y = 1; y <= 25; ++y)
            all += pc::test::row(y);
        return all;
    }
};

TEST_F(CriticalDialog, NamesTheDriveAndShowsTheTypedLetterInUpperCase) {
    Panels.error_drive = 3;
    pc::test::key('c');
    EXPECT_THROW(DriveFault(), pc::test::script_exhausted);
    // Frame window (18, 10)-(62, 14).
    EXPECT_EQ(pc::test::row(11, 26, 53), "Cannot read disk in drive D:");
    EXPECT_EQ(pc::test::row(12, 20, 60), "Specify new drive letter and press Enter.");
    EXPECT_NE(pc::test::row(10, 18, 62).find(" Critical error "), std::string::npos);
    EXPECT_EQ(pc::test::ch(42, 13), 'C');
    EXPECT_EQ(pc::test::attr(42, 13), palette::Dialog);
    EXPECT_EQ(pc::test::ch(43, 13), ':');
    EXPECT_EQ(pc::test::attr(43, 13), palette::Notice);
    EXPECT_EQ(pc::test::bells(), 1);
}

TEST_F(CriticalDialog, LastLetterBeforeEnterCountsAndOtherKeysAreIgnored) {
    const std::string before = Screen();
    Panels.error_drive = 0;
    pc::test::key('c');
    pc::test::key('X');
    pc::test::key(27);           // Esc does not close it
    pc::test::ext(pc::scan::F1); // nor does a function key
    pc::test::key('5');
    pc::test::key('e');
    pc::test::key(13);
    EXPECT_EQ(DriveFault(), -1);
    EXPECT_EQ(Panels.error_drive, 4);
    EXPECT_EQ(pc::test::pending(), 0u);
    EXPECT_EQ(Screen(), before);
    pc::text_info info;
    pc::gettextinfo(&info);
    EXPECT_EQ(info.winleft, 41);
    EXPECT_EQ(info.wintop, 2);
    EXPECT_EQ(info.attribute, palette::Panel);
}

TEST_F(CriticalDialog, EnterAtOnceRetriesTheSameDrive) {
    Panels.error_drive = 1;
    pc::test::key(13);
    EXPECT_EQ(DriveFault(), -1);
    EXPECT_EQ(Panels.error_drive, 1);
}

TEST_F(CriticalDialog, DisarmedShowsNothing) {
    // -1 disarms it; a number that is no drive letter cannot be named.
    for (const int disk : {-1, 26}) {
        SCOPED_TRACE(disk);
        SetUp();
        const std::string before = Screen();
        Panels.error_drive = disk;
        pc::test::key('c');
        EXPECT_EQ(DriveFault(), -1);
        EXPECT_EQ(Panels.error_drive, disk);
        EXPECT_EQ(pc::test::pending(), 1u); // no key read
        EXPECT_EQ(Screen(), before);
        EXPECT_EQ(pc::test::bells(), 0);
    }
}

} // namespace
