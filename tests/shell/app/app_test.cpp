// SPDX-License-Identifier: MIT
// Start-up, the drive table, the key dispatcher and shutdown.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "support/shell_fixture.h"

using namespace testing_support;

// --- the drive table ------------------------------------------------------

namespace {

dos::drive_table Table(std::initializer_list<int> letters, int count, int floppies, int plays = 0) {
    dos::drive_table t{};
    for (int d : letters)
        t.in_use[d] = 1;
    t.letters = count;
    t.floppies = floppies;
    t.single_floppy_as = plays;
    return t;
}

} // namespace

TEST(GetDrives, FollowsTheTableAndTheSingleFloppyRule) {
    struct row {
        const char* what;
        dos::drive_table table;
        const char* expect; // letters present
    };
    const row rows[] = {
        {"two floppies and C:", Table({0, 1, 2}, 26, 2), "ABC"},
        {"one floppy playing A:", Table({0, 1, 2}, 26, 1, 0), "AC"},
        {"one floppy playing B:", Table({0, 1, 2}, 26, 1, 1), "BC"},
        {"one floppy listed once", Table({0, 2}, 26, 1, 0), "AC"},
        {"letters past the count", Table({2, 3, 7}, 5, 0), "CD"},
        {"hard disks only", Table({2, 3}, 26, 0), "CD"},
    };
    for (const row& r : rows) {
        GetDrives(r.table);
        std::string got;
        for (int d = 0; d < 26; ++d)
            if (Fileops.drive_in_use[d]) got += static_cast<char>('A' + d);
        EXPECT_EQ(got, r.expect) << r.what;
        EXPECT_EQ(Fileops.drive_count, static_cast<int>(got.size())) << r.what;
    }
}

// --- the dispatcher --------------------------------------------------------------

namespace {

class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh_shell();
        MakeScreen();
        App.key_bar_shown = -1;
    }
};

} // namespace

TEST_F(DispatchTest, KeysMapToTheirHandlers) {
    struct row {
        int code; // negative: an extended key's scan code
        slaveptr expect;
    };
    const row rows[] = {
        {-pc::scan::F1, Help},
        {-pc::scan::F2, Info},
        {-pc::scan::F4, Germanv},
        {-pc::scan::F5, Convert},
        {-pc::scan::F6, Move},
        {-pc::scan::F7, MakeDir},
        {-pc::scan::F8, Delete},
        {-pc::scan::F9, MainMenu},
        {-pc::scan::Home, GoHome},
        {-pc::scan::Up, MoveUp},
        {-pc::scan::PgUp, PageUp},
        {-pc::scan::End, GoEnd},
        {-pc::scan::Down, MoveDown},
        {-pc::scan::PgDn, PageDown},
        {-pc::scan::Ins, ToggleSelect},
        {-0x5C, SaveSetUp},
        {-0x68, LDChange},
        {-0x69, RDChange},
        {-0x6B, USAv},
        {-0x6D, Rename},
        {9, Switch},
        {13, ChDirectory},
        {'+', SelectGroup},
        {'-', UnselectGroup},
        {15, Corvin},
        {21, Corvin},
        // keys the shell does not use
        {-pc::scan::Left, Void},
        {-pc::scan::Right, Void},
        {-pc::scan::Del, Void},
        {27, Void},
        {-0x6A, Void} /* Alt-F3 */,
        {-0x6C, Void} /* Alt-F5 */,
        {'a', Void},
        {'Z', Void},
        {'5', Void},
        {-15, Void} /* an extended 15 is not Ctrl-O */,
    };
    for (const row& r : rows) {
        if (r.code < 0)
            pc::test::ext(-r.code);
        else
            pc::test::key(r.code);
        App.running.passes_left = 0;
        EXPECT_EQ(Response(), r.expect) << r.code;
        EXPECT_EQ(App.running.passes_left, 4) << r.code;
    }
}

TEST_F(DispatchTest, CorvinKeyWalksItsRow) {
    EXPECT_EQ(CorvinKey(1, 15), 1);
    EXPECT_EQ(CorvinKey(1, 21), 1);
    EXPECT_EQ(CorvinKey(1, 16), 0);
    EXPECT_EQ(CorvinKey(0, 15), 0);
}

TEST_F(DispatchTest, CorvinShowsTheRedNotice) {
    EXPECT_THROW(Corvin(), pc::test::script_exhausted);
    EXPECT_TRUE(on_screen(" Cannot ! "));
    EXPECT_TRUE(on_screen("I am not the Corvin Commander."));
}

TEST_F(DispatchTest, F10AsksAndOnlyYesEnds) {
    pc::test::ext(pc::scan::F10);
    pc::test::key(27);
    EXPECT_EQ(Response(), Void);
    pc::test::ext(pc::scan::F10);
    pc::test::ext(pc::scan::Right);
    pc::test::key(13);
    EXPECT_EQ(Response(), Void);
    pc::test::ext(pc::scan::F10);
    pc::test::key(13); // " Yes" is highlighted first
    EXPECT_EQ(Response(), nullptr);
    pc::test::ext(pc::scan::F10);
    pc::test::key('y');
    EXPECT_EQ(Response(), nullptr);
}

TEST_F(DispatchTest, AltSwitchesTheKeyBarOncePerChange) {
    pc::test::shift(pc::Shift_alt);
    pc::test::key('x', 50);
    Response();
    EXPECT_EQ(App.key_bar_shown, 1);
    EXPECT_EQ(pc::test::row(25, 3, 8), "Left  ");
    EXPECT_EQ(pc::test::row(25, 11, 16), "Right ");

    // Held longer: nothing is redrawn.
    Screen.page[(24 * 80 + 2) * 2] = '#';
    pc::test::key('x', 50);
    Response();
    EXPECT_EQ(pc::test::ch(3, 25), '#');

    pc::test::shift(0);
    pc::test::key('x', 50);
    Response();
    EXPECT_EQ(App.key_bar_shown, 0);
    EXPECT_EQ(pc::test::row(25, 3, 8), "Help  ");
}

TEST_F(DispatchTest, TypedAheadKeysSkipTheIdleWork) {
    App.key_bar_shown = 0;
    pc::test::key('a');
    pc::test::key('b');
    const int before = App.running.next_char;
    const std::int64_t now = pc::test::now_ms();
    Response();
    Response();
    EXPECT_EQ(App.running.next_char, before);
    EXPECT_EQ(pc::test::now_ms(), now);
}

// --- the whole life -----------------------------------------------------------

namespace {

class LifeTest : public ::testing::Test {
  protected:
    temp_tree tree;
    void SetUp() override {
        fresh_shell();
        tree.mkdir("WORK");
        tree.write("WORK/letter.awp", sample("aw51test.awp"));
        tree.write("WORK/notes.txt", "notes\r\n");
        dos::init(("C=" + tree.root()).c_str(), tree.path("WORK").c_str());
    }
};

} // namespace

TEST_F(LifeTest, StartsShowsBothPanelsAndQuitsBackToTheStartDirectory) {
    pc::test::key(27); // skip the greeting
    pc::test::ext(pc::scan::F10);
    pc::test::key(13);
    pc::test::set_idle_limit(60 * 60 * 1000);
    EXPECT_EQ(BivertMain(), 0);

    char cwd[dos::Max_path];
    ASSERT_NE(dos::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(cwd, "C:\\WORK");
    EXPECT_EQ(dos::getdisk(), 2);
    EXPECT_EQ(Panels.active, 1);
    EXPECT_GE(FindFile(0, 1, "letter.awp"), 0);
    EXPECT_GE(FindFile(1, 1, "notes.txt"), 0);
    // The parting animation leaves the screen blank in the start attribute.
    EXPECT_EQ(pc::test::row(12), std::string(80, ' '));
    EXPECT_EQ(pc::test::attr(40, 12), Information.console_at_start.attribute);
}

// With no key after the greeting the program waits in the dispatcher, the
// running line going, with the right panel active, its window current and
// the cursor hidden.
TEST_F(LifeTest, WaitsInTheDispatcherWithTheRightPanelCurrent) {
    pc::test::key(27);
    pc::test::set_idle_limit(20 * 1000);
    EXPECT_THROW(BivertMain(), pc::test::script_exhausted);
    pc::text_info info;
    pc::gettextinfo(&info);
    EXPECT_EQ(Panels.active, 1);
    EXPECT_EQ(info.winleft, 41);
    EXPECT_EQ(info.wintop, 2);
    EXPECT_EQ(info.winright, 80);
    EXPECT_EQ(info.winbottom, 23);
    EXPECT_FALSE(pc::console::cursor_visible());
    EXPECT_EQ(App.key_bar_shown, 0);
    EXPECT_EQ(pc::test::row(25, 3, 6), "Help");
    EXPECT_NE(pc::test::row(24), std::string(80, ' ')); // the running line
    EXPECT_GE(FindFile(1, 1, "notes.txt"), 0);
}

// The critical-error dialog is in place before the panels are read: a
// saved drive that is not ready asks for another one at start.
TEST_F(LifeTest, ADriveNotReadyAtStartAsksForAnother) {
    tree.write("WORK/bivt.ini", "2\r\n3\r\nC:\\WORK\r\nD:\\\r\n0\r\n3\r\n2\r\n2\r\n"
                                "0\r\n0\r\n2\r\n1\r\n2\r\n");
    const std::string drives = "C=" + tree.root() + ";D=" + tree.path("NOT-THERE");
    dos::init(drives.c_str(), tree.path("WORK").c_str());
    pc::test::key(27);
    EXPECT_THROW(BivertMain(), pc::test::script_exhausted);
    EXPECT_TRUE(on_screen(" Critical error "));
    EXPECT_TRUE(on_screen("Cannot read disk in drive D:"));

    fresh_console();
    dos::init(drives.c_str(), tree.path("WORK").c_str());
    pc::test::key(27);
    pc::test::key('c');
    pc::test::key(13);
    pc::test::ext(pc::scan::F10);
    pc::test::key(13);
    EXPECT_EQ(BivertMain(), 0);
    EXPECT_EQ(Panels.drive[1], 2);
    EXPECT_GE(FindFile(1, 0, "WORK"), 0); // C:\ now
}

TEST_F(LifeTest, FortyColumnModesBecomeEighty) {
    pc::test::reset(pc::C40);
    Screen.save_area = nullptr;
    pc::test::key(27);
    pc::test::ext(pc::scan::F10);
    pc::test::key(13);
    BivertMain();
    EXPECT_EQ(pc::video_get_state().mode, pc::C80);
    EXPECT_EQ(Screen.page, pc::video_memory(0xB800, 0));
}

TEST_F(LifeTest, ThePageFollowsTheModeAndTheActivePage) {
    struct row {
        int mode, page;
        unsigned segment, offset;
    };
    const row rows[] = {
        {pc::C80, 0, 0xB800, 0},
        {pc::C80, 2, 0xB800, 2 * 4096},
        {pc::BW80, 1, 0xB800, 4096},
        {pc::MONO, 0, 0xB000, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.mode * 10 + r.page);
        pc::test::reset(r.mode);
        pc::test::set_video_page(r.page);
        pc::test::key(27);
        pc::test::ext(pc::scan::F10);
        pc::test::key(13);
        BivertMain();
        EXPECT_EQ(Screen.page, pc::video_memory(r.segment, r.offset));
    }
}

namespace {

// What the program leaves behind, written at exit so that a way out that
// ends the process can be checked too.
void ReportTheEnd() {
    char cwd[dos::Max_path] = "?";
    dos::getcwd(cwd, sizeof cwd);
    pc::text_info info;
    pc::gettextinfo(&info);
    std::fprintf(stderr, "end: %s drive %d window %d,%d,%d,%d attr %d cursor %s right %s\n", cwd,
                 dos::getdisk(), info.winleft, info.wintop, info.winright, info.winbottom,
                 info.attribute, pc::console::cursor_visible() ? "on" : "off", Panels.path[1]);
}

} // namespace

// Both ways out (F10 and the File menu's Quit) return to the start drive
// and directory, although the right panel showed another drive, and give
// back the whole-screen window, its attribute and the cursor.
TEST_F(LifeTest, EveryWayOutRestoresTheStartPlace) {
    tree.mkdir("DDRIVE/DOCS");
    tree.write("DDRIVE/DOCS/memo.txt", "memo\r\n");
    tree.write("WORK/bivt.ini", "2\r\n3\r\nC:\\WORK\r\nD:\\DOCS\r\n0\r\n3\r\n2\r\n2\r\n"
                                "0\r\n0\r\n2\r\n1\r\n2\r\n");
    dos::init(("C=" + tree.root() + ";D=" + tree.path("DDRIVE")).c_str(),
              tree.path("WORK").c_str());
    struct row {
        const char* what;
        std::vector<int> keys; // negative: an extended key's scan code
    };
    const row rows[] = {
        {"F10", {27, -pc::scan::F10, 13}},
        {"File menu Quit", {27, -pc::scan::F9, 'f', 'q', 'y'}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EXIT(
            {
                std::atexit(ReportTheEnd);
                pc::test::set_idle_limit(60 * 60 * 1000);
                for (int k : r.keys) {
                    if (k < 0)
                        pc::test::ext(-k);
                    else
                        pc::test::key(k);
                }
                BivertMain();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0),
            "end: C:\\\\WORK drive 2 window 1,1,80,25 attr 7 cursor on right D:\\\\DOCS");
    }
}

TEST_F(LifeTest, AnOldDosStopsWithItsMessage) {
    dos::set_version(2, 11);
    const std::string out = tree.path("stdout.txt");
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
            BivertMain();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(tree.read("stdout.txt"),
              "This program will not run under MS-DOS version\nprior to 3.0\nSorry.\n \n");
}
