// SPDX-License-Identifier: MIT
// The menu bar and its pull-downs: moving along the bar, opening and
// closing pull-downs, Left and Right between them, the remembered items,
// and every item reaching its command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/shell_fixture.h"
#include "support/two_panels.h"

using namespace testing_support;

namespace {

constexpr int Left = pc::scan::Left, Right = pc::scan::Right, Home = pc::scan::Home,
              End = pc::scan::End, Up = pc::scan::Up, Down = pc::scan::Down, PgUp = pc::scan::PgUp,
              PgDn = pc::scan::PgDn;
constexpr int Enter = 13, Esc = 27;

// A scripted key: an extended scan code, or an ordinary character.
struct k {
    int code;
    bool extended;
};
k X(int scan) {
    return {scan, true};
}
k C(int ch) {
    return {ch, false};
}

void Script(const std::vector<k>& keys) {
    for (const k& key : keys) {
        if (key.extended)
            pc::test::ext(key.code);
        else
            pc::test::key(key.code);
    }
}

class MenuBarTest : public ::testing::Test {
  protected:
    temp_tree tree;
    std::string before; // the screen before F9

    void SetUp() override {
        testing_support::fresh_shell();
        two_panels(tree);
        tree.write("APPLE/letter.awp", "x");
        tree.write("DOS/notes.txt", "y");
        Fileops.drive_in_use[2] = 1;
        Fileops.drive_count = 1;
        Start();
    }

    // A fresh screen with both panels read, the right one active.
    void Start() {
        fresh_console();
        App.menus.bar_item = 3;
        MakeScreen();
        UpdatePane(0);
        UpdatePane(1);
        Panels.active = 1;
        TuneView(1, FindFile(1, 1, "notes.txt")); // a file for the file commands
        ShowFiles(1);
        pc::window(Pane_left[1], 2, Pane_right[1], 23);
        before = screen_snapshot();
    }

    // Runs F9 with `keys`; true when the menu was still waiting for a key
    // when they ran out.
    static bool Run(const std::vector<k>& keys) {
        Script(keys);
        try {
            MainMenu();
        } catch (const pc::test::script_exhausted&) {
            return true;
        }
        return false;
    }

    // The bar item shown highlighted, -1 for none, -2 for several.
    static int Highlighted() {
        int found = -1;
        for (int i = 0; i < 4; ++i) {
            if (pc::test::attr(Up_start[i], 1) == palette::Menu_bar_highlight)
                found = found == -1 ? i : -2;
        }
        return found;
    }

    bool CellUnchanged(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y - 1) * 80 + x - 1) * 2;
        return screen_snapshot().compare(at, 2, before, at, 2) == 0;
    }

    bool RowsUnchanged(int top, int bottom) const {
        const std::string now = screen_snapshot();
        const std::size_t from = static_cast<std::size_t>(top - 1) * 160;
        const std::size_t len = static_cast<std::size_t>(bottom - top + 1) * 160;
        return now.compare(from, len, before, from, len) == 0;
    }
};

} // namespace

TEST_F(MenuBarTest, FirstF9HighlightsTheRightPanelsTitle) {
    EXPECT_TRUE(Run({}));
    EXPECT_EQ(Highlighted(), 3);
    EXPECT_TRUE(RowsUnchanged(2, 25));
}

// Keys on the bar only move the highlight; none of them opens a pull-down.
TEST_F(MenuBarTest, BarKeysMoveAndWrapButNeverOpen) {
    struct row {
        std::vector<k> keys;
        int item;
    };
    const std::vector<row> rows = {
        {{X(Left)}, 2},
        {{X(Right)}, 0},
        {{X(Left), X(Left), X(Left), X(Left)}, 3},
        {{X(Home)}, 0},
        {{X(Home), X(Left)}, 3},
        {{X(Home), X(End)}, 3},
        {{X(Up), X(Down), X(PgUp), X(PgDn)}, 3},
    };
    for (const row& r : rows) {
        Start();
        App.menus.bar_item = 3;
        EXPECT_TRUE(Run(r.keys));
        EXPECT_EQ(Highlighted(), r.item) << "row ending at item " << r.item;
        EXPECT_TRUE(RowsUnchanged(2, 25)) << "row ending at item " << r.item;
    }
}

TEST_F(MenuBarTest, HotLettersOpenTheirPullDowns) {
    struct row {
        int letter;
        int item;
        int x, y; // a cell of the pull-down's first item
        const char* text;
    };
    const row rows[] = {
        {'a', 0, 6, 3, "  Apple ][  \x1a  MS DOS "},
        {'f', 1, 23, 3, "  Convert           F5"},
        {'o', 2, 37, 3, "  Save setup      Shift-F9"},
        {'m', 3, 48, 3, "  MS DOS  \x1a  Apple ][ "},
    };
    for (const row& r : rows) {
        Start();
        EXPECT_TRUE(Run({C(r.letter)}));
        EXPECT_EQ(Highlighted(), r.item);
        const std::string text = r.text;
        EXPECT_EQ(screen_row(r.y, r.x, r.x + static_cast<int>(text.size()) - 1), text);
        EXPECT_EQ(pc::test::attr(r.x, r.y), palette::Pulldown_highlight)
            << "first item highlighted";
        if (r.item != 2) { // Options has one item only
            EXPECT_EQ(pc::test::attr(r.x, r.y + 1), palette::Pulldown) << "next item white on cyan";
        }
    }
}

TEST_F(MenuBarTest, PullDownSheetsFramesAndSeparators) {
    EXPECT_TRUE(Run({C('f')}));
    EXPECT_EQ(pc::test::ch(22, 2), 218);
    EXPECT_EQ(pc::test::ch(47, 13), 217);
    EXPECT_EQ(pc::test::attr(22, 2), palette::Pulldown_sheet);
    EXPECT_EQ(screen_row(5, 24, 45), std::string(22, '\xc4'));
    EXPECT_EQ(screen_row(10, 24, 45), std::string(22, '\xc4'));
    EXPECT_EQ(pc::test::attr(48, 3), palette::Shadow) << "shadow on the right";
    EXPECT_EQ(pc::test::attr(24, 14), palette::Shadow) << "shadow below";
    EXPECT_EQ(screen_row(12, 23, 46), "  Quit              F10 ");
    EXPECT_EQ(pc::test::attr(25, 12), palette::Pulldown_hot) << "hot letter yellow";

    Start();
    EXPECT_TRUE(Run({C('a')}));
    EXPECT_EQ(screen_row(5, 7, 32), std::string(26, '\xc4'));
    EXPECT_EQ(pc::test::ch(5, 5), 179) << "the separator stops short of the frame";
}

TEST_F(MenuBarTest, LeftAndRightOpenTheNeighbouringPullDown) {
    // Left in File: the left panel's pull-down.
    EXPECT_TRUE(Run({C('f'), X(Left)}));
    EXPECT_EQ(Highlighted(), 0);
    EXPECT_EQ(screen_row(3, 6, 27), "  Apple ][  \x1a  MS DOS ");
    EXPECT_TRUE(CellUnchanged(40, 10)) << "File's sheet is gone";

    // Right in the right panel's: round to the left panel's.
    Start();
    EXPECT_TRUE(Run({C(Enter), X(Right)}));
    EXPECT_EQ(Highlighted(), 0);
    EXPECT_EQ(screen_row(3, 6, 27), "  Apple ][  \x1a  MS DOS ");
    EXPECT_TRUE(CellUnchanged(70, 5)) << "the right panel's sheet is gone";

    // Right from Options: the right panel's, whose sheet reaches row 7.
    Start();
    EXPECT_TRUE(Run({C('o'), X(Right)}));
    EXPECT_EQ(Highlighted(), 3);
    EXPECT_EQ(screen_row(3, 48, 69), "  MS DOS  \x1a  Apple ][ ");
    EXPECT_TRUE(CellUnchanged(40, 3)) << "Options' sheet is gone";
}

TEST_F(MenuBarTest, EscClosesThePullDownThenTheBar) {
    EXPECT_TRUE(Run({C(Enter), C(Esc)}));
    EXPECT_EQ(Highlighted(), 3) << "back on the bar, same item";
    EXPECT_TRUE(RowsUnchanged(2, 25));

    Start();
    App.menus.bar_item = 3;
    EXPECT_FALSE(Run({C(Enter), C(Esc), C(Esc)}));
    EXPECT_EQ(Highlighted(), -1);
    EXPECT_EQ(screen_snapshot(), before);
    EXPECT_EQ(App.menus.bar_item, 3) << "the bar reopens where it was left";
}

TEST_F(MenuBarTest, EachPanelPullDownRemembersItsOwnItem) {
    // The right one's second item, then Esc out of everything.
    EXPECT_FALSE(Run({C(Enter), X(Down), C(Esc), C(Esc)}));

    Start();
    EXPECT_TRUE(Run({X(Home), C(Enter)}));
    EXPECT_EQ(pc::test::attr(6, 3), palette::Pulldown_highlight)
        << "left pull-down on its own first item";
    EXPECT_EQ(pc::test::attr(6, 4), palette::Pulldown);

    Start();
    App.menus.bar_item = 3;
    EXPECT_TRUE(Run({C(Enter)}));
    EXPECT_EQ(pc::test::attr(48, 4), palette::Pulldown_highlight)
        << "right pull-down back on Change drive";
    EXPECT_EQ(pc::test::attr(48, 3), palette::Pulldown);

    // File and Options keep theirs too, also after Left and Right.
    Start();
    EXPECT_FALSE(Run({C('f'), X(Down), X(Down), X(Right), C(Esc), C(Esc)}));
    Start();
    EXPECT_TRUE(Run({C('f')}));
    EXPECT_EQ(pc::test::attr(23, 6), palette::Pulldown_highlight) << "File on Select group";
}

// Each item runs its command; the command's own window shows that it was
// reached (it waits for a key there when the script runs out).
TEST_F(MenuBarTest, EveryItemReachesItsCommand) {
    const char* const panel_only = "  Re-read current";
    const char* const file_only = "  Unselect group    -";
    const char* const options_only = "Shift-F9";
    struct row {
        std::vector<k> keys;
        const char* shows;
        const char* pulldown; // a text of the pull-down, gone once the command runs
    };
    const std::vector<row> rows = {
        {{C('a'), C('a')}, " Conversion formats ", panel_only},
        {{C('m'), C('m')}, " Conversion formats ", panel_only},
        {{C('a'), C('c')}, " Drive letter ", panel_only},
        {{C('f'), C('c')}, " Convert ", file_only},
        {{C('f'), C('m')}, " Move", file_only},
        {{C('f'), C('s')}, " Select ", file_only},
        {{C('f'), C('u')}, " Unselect ", file_only},
        {{C('f'), C('r')}, " Rename ", file_only},
        {{C('f'), C('d')}, " Delete ", file_only},
        {{C('f'), C('a')}, " Make directory ", file_only},
        {{C('f'), C('q')}, " The Bivert  1.0 ", file_only},
        {{C('o'), C('s')}, " Save setup ", options_only},
    };
    for (const row& r : rows) {
        Start();
        ASSERT_FALSE(on_screen(r.shows)) << r.shows;
        EXPECT_TRUE(Run(r.keys)) << r.shows;
        EXPECT_TRUE(on_screen(r.shows)) << r.shows;
        EXPECT_FALSE(on_screen(r.pulldown)) << r.shows;
    }
}

TEST_F(MenuBarTest, ReReadReadsThePanelAgainAndClosesTheMenus) {
    tree.write("APPLE/second.awp", "z");
    EXPECT_FALSE(Run({C('a'), C('r')}));
    EXPECT_EQ(Panels.file_count[0], 3) << "\"..\", letter.awp and the new second.awp";
    EXPECT_EQ(Highlighted(), -1);
    EXPECT_TRUE(on_screen("second")) << screen_row(5) << "\n" << screen_row(6);
}

TEST_F(MenuBarTest, ChangeDriveLeftWithEscDoesNotReadThePanel) {
    tree.write("APPLE/second.awp", "z");
    EXPECT_FALSE(Run({C('a'), C('c'), C(Esc)}));
    EXPECT_EQ(Panels.file_count[0], 2) << "not read again";
    EXPECT_EQ(Highlighted(), -1);
}

TEST_F(MenuBarTest, QuitAnsweredNoOrEscGoesOn) {
    EXPECT_FALSE(Run({C('f'), C('q'), X(Right), C(Enter)}));
    EXPECT_EQ(screen_snapshot(), before);
    Start();
    EXPECT_FALSE(Run({C('f'), C('q'), C(Esc)}));
    EXPECT_EQ(screen_snapshot(), before);
}

TEST_F(MenuBarTest, QuitAnsweredYesEndsTheProgram) {
    EXPECT_EXIT(
        {
            pc::test::set_idle_limit(60000);
            Script({C('f'), C('q'), C('y'), C(27)});
            MainMenu();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}
