// SPDX-License-Identifier: MIT
// Changing directory with Enter and changing drive through the drive bar,
// on a temporary tree mapped as drive C:. A drive that is not ready brings
// up the critical-error dialog of the top layer, so these run with its tests.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "app/app.h"
#include "support/panel_picks.h"
#include "support/shell_fixture.h"

namespace {

using testing_support::temp_tree;

// How often the drive bar asked a user who never gives up (reset for each case).
int never_ready_calls = 0;

class PanelDirs : public ::testing::Test {
  protected:
    temp_tree tree;

    void SetUp() override {
        testing_support::fresh_shell();
        never_ready_calls = 0;
        tree.mkdir("AW/OLD.DIR");
        tree.mkdir("AW/NEW");
        tree.write("AW/letter.awp", "text");
        tree.mkdir("ZED");
        Map("C=" + tree.root());
        std::memset(Fileops.drive_in_use, 0, sizeof Fileops.drive_in_use);
        Fileops.drive_in_use[2] = 1;
        Fileops.drive_count = 1;
        Open(0, "C:\\");
    }
    void Map(const std::string& drives) {
        dos::init(drives.c_str(), tree.root().c_str());
        dos::set_critical_error_handler(DriveFault);
    }
    void Open(int pane, const char* path) {
        Panels.active = pane;
        Panels.drive[pane] = path[0] - 'A';
        std::snprintf(Panels.path[pane], Path_len, "%s", path);
        std::snprintf(Panels.path_line[pane], Path_len, "%s", path);
        pc::window(Pane_left[pane], 2, Pane_right[pane], 23);
        UpdatePane(pane);
    }
    // D: in the bar, on a host directory that does not exist: never ready.
    void MissingD() {
        Map("C=" + tree.root() + ";D=" + tree.path("missing"));
        Fileops.drive_in_use[3] = 1;
        Fileops.drive_count = 2;
    }
    // The right panel's stored drive is D:, which is not ready; its next
    // read asks for another drive.
    void RightPanelOnMissingD() {
        Map("C=" + tree.root() + ";D=" + tree.path("missing"));
        Open(1, "C:\\");
        Panels.drive[1] = 3;
        std::strcpy(Panels.path[1], "D:\\");
    }
    static int Current(int pane) { return testing_support::current_index(pane); }
    void EnterEntry(const char* name) {
        testing_support::cursor_to(Panels.active, 0, name);
        if (!HasFatalFailure()) ChDirectory();
    }
    static std::string CurrentName(int pane) {
        const file_info& e = Panels.files[pane][Current(pane)];
        std::string name = e.name;
        if (std::strcmp(e.ext, "   ") != 0) name += std::string(".") + e.ext;
        return name;
    }
};

TEST_F(PanelDirs, DownAndUpKeepTheCursorOnTheWayBack) {
    EnterEntry("AW");
    EXPECT_STREQ(Panels.path[0], "C:\\AW");
    EXPECT_EQ(Current(0), 0);
    EXPECT_EQ(CurrentName(0), "..");

    EnterEntry("OLD.DIR"); // a directory with an extension
    EXPECT_STREQ(Panels.path[0], "C:\\AW\\OLD.DIR");
    EXPECT_STREQ(Panels.path_line[0], "C:\\AW\\OLD.DIR");
    EXPECT_EQ(CurrentName(0), "..");

    EnterEntry("..");
    EXPECT_STREQ(Panels.path[0], "C:\\AW");
    EXPECT_EQ(CurrentName(0), "OLD.DIR");

    EnterEntry("..");
    EXPECT_STREQ(Panels.path[0], "C:\\");
    EXPECT_EQ(CurrentName(0), "AW");
    // The root's path line, highlighted in the active panel.
    EXPECT_EQ(pc::test::row(2, 18, 22), " C:\\ ");
    EXPECT_EQ(pc::test::attr(19, 2), palette::Panel_bar);
    // The cursor bar stands on AW's row.
    EXPECT_EQ(pc::test::row(4 + Panels.cursor_row[0], 2, 3), "AW");
    EXPECT_EQ(pc::test::attr(2, 4 + Panels.cursor_row[0]), palette::Panel_bar);
}

TEST_F(PanelDirs, EnterOnAFileOrAnEmptyPanelDoesNothing) {
    EnterEntry("AW");
    const int file = FindFile(0, 1, "letter.awp");
    ASSERT_GE(file, 0);
    TuneView(0, file);
    ChDirectory();
    EXPECT_STREQ(Panels.path[0], "C:\\AW");
    EXPECT_EQ(Current(0), file);

    Panels.file_count[0] = 0;
    ChDirectory();
    EXPECT_STREQ(Panels.path[0], "C:\\AW");
}

TEST_F(PanelDirs, APathThatWouldNotFitIsRefused) {
    // A listed sub-directory whose full path would need 80 characters.
    const std::string deep = "C:\\" + std::string(64, 'D'); // 67 characters
    std::snprintf(Panels.path[0], Path_len, "%s", deep.c_str());
    Panels.file_count[0] = Panels.dir_count[0] = 1;
    file_info& entry = Panels.files[0][0];
    std::strcpy(entry.name, "ABCDEFGH");
    std::strcpy(entry.ext, "IJK");
    entry.size = -1;
    TuneView(0, 0);
    // 67 + 1 + 12 = 80: refused, with a notice that waits for Ok.
    EXPECT_THROW(ChDirectory(), pc::test::script_exhausted);
    EXPECT_STREQ(Panels.path[0], deep.c_str());
    EXPECT_TRUE(testing_support::on_screen("\"ABCDEFGH.IJK\""));
}

TEST_F(PanelDirs, APathOfSeventyNineCharactersIsEntered) {
    std::snprintf(Panels.path[0], Path_len, "C:\\%s", std::string(63, 'D').c_str()); // 66
    Panels.file_count[0] = Panels.dir_count[0] = 1;
    file_info& entry = Panels.files[0][0];
    std::strcpy(entry.name, "ABCDEFGH");
    std::strcpy(entry.ext, "IJK");
    entry.size = -1;
    TuneView(0, 0);
    ChDirectory(); // no notice waits for a key; the missing directory gives the root
    EXPECT_STREQ(Panels.path[0], "C:\\");
}

TEST_F(PanelDirs, DriveBarSwitchesThePanelToTheChosenDrive) {
    tree.mkdir("d/DATA");
    Map("C=" + tree.root() + ";D=" + tree.path("d"));
    dos::chdir("D:\\DATA");
    Fileops.drive_in_use[3] = 1;
    Fileops.drive_count = 2;
    Open(1, "C:\\");
    // Alt-F1 from the right panel changes the left one.
    Open(0, "C:\\AW");
    Panels.active = 1;
    pc::window(41, 2, 80, 23);
    pc::test::key('d');
    LDChange();
    EXPECT_EQ(Panels.drive[0], 3);
    EXPECT_STREQ(Panels.path[0], "D:\\DATA");
    EXPECT_EQ(pc::test::row(2, 16, 24), " D:\\DATA ");
    EXPECT_EQ(Panels.active, 1);
    pc::text_info info;
    pc::gettextinfo(&info);
    EXPECT_EQ(info.winleft, 41);
    EXPECT_STREQ(Panels.path[1], "C:\\");
}

TEST_F(PanelDirs, NotReadyDriveAsksUntilATypedDriveAnswers) {
    MissingD();
    // D: from the bar; the dialog names it; Z: is no drive, so it asks
    // again; C: answers.
    pc::test::text("D");
    pc::test::text("z\r");
    pc::test::text("c\r");
    EXPECT_EQ(ChDrive(1), 1);
    EXPECT_EQ(pc::test::bells(), 2); // one beep per dialog
    EXPECT_EQ(Panels.drive[1], 2);
    EXPECT_STREQ(Panels.path[1], "C:\\");
    EXPECT_STREQ(Panels.path_line[1], "C:\\");
}

TEST_F(PanelDirs, DialogNamesTheDriveThatIsNotReady) {
    MissingD();
    pc::test::text("D");
    EXPECT_THROW(ChDrive(0), pc::test::script_exhausted);
    EXPECT_TRUE(testing_support::on_screen("Cannot read disk in drive D:"));
}

TEST_F(PanelDirs, PanelReadOfANotReadyDriveSwitchesToTheTypedDrive) {
    RightPanelOnMissingD();
    pc::test::text("c\r");
    UpdatePane(1);
    EXPECT_EQ(Panels.drive[1], 2);
    EXPECT_STREQ(Panels.path[1], "C:\\");
    EXPECT_EQ(Panels.error_drive, -1);
    EXPECT_EQ(pc::test::pending(), 0u);
}

TEST_F(PanelDirs, PanelReadAsksAgainNamingATypedLetterThatIsNoDrive) {
    RightPanelOnMissingD();
    pc::test::text("z\r"); // Z: is no drive: the next attempt fails too
    EXPECT_THROW(UpdatePane(1), pc::test::script_exhausted);
    EXPECT_TRUE(testing_support::on_screen("Cannot read disk in drive Z:"));
    EXPECT_EQ(pc::test::bells(), 2);
}

TEST_F(PanelDirs, PanelReadOfATypedLetterThatIsNoDriveEndsOnTheDriveNamedNext) {
    RightPanelOnMissingD();
    pc::test::text("z\r");
    pc::test::text("c\r");
    UpdatePane(1);
    EXPECT_EQ(pc::test::bells(), 2);
    EXPECT_EQ(Panels.drive[1], 2);
    EXPECT_STREQ(Panels.path[1], "C:\\");
}

// A user who presses Enter on the same letter for ever.
int SameDriveAgain() {
    if (++never_ready_calls > 10 * Max_drive_attempts) throw std::runtime_error("asked for ever");
    return -1;
}

TEST_F(PanelDirs, DriveBarGivesUpOnADriveThatNeverBecomesReady) {
    MissingD();
    Open(1, "C:\\AW");
    dos::set_critical_error_handler(SameDriveAgain);
    pc::test::text("D");
    EXPECT_EQ(ChDrive(1), 0);
    dos::set_critical_error_handler(DriveFault);
    EXPECT_EQ(never_ready_calls, Max_drive_attempts);
    EXPECT_EQ(Panels.drive[1], 2); // the panel as it was
    EXPECT_STREQ(Panels.path[1], "C:\\AW");
}

} // namespace
