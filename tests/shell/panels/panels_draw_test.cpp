// SPDX-License-Identifier: MIT
// Drawing a panel: entry rows and empty rows, the info row (current entry,
// selection summary, empty-panel notice), the path line and its highlight,
// and the cursor bar of the active panel only.
#include "panels_fixture.h"

using namespace panels_testing;

namespace {

const std::string Empty_row = "            \xB3         \xB3        \xB3      ";

using PanelDraw = PanelScreen;

} // namespace

TEST_F(PanelDraw, EmptyActivePanelShowsNoticeAndPathButNoBar) {
    Show(1);
    for (int r = 0; r < Page_lines; ++r) {
        EXPECT_EQ(RowText(1, r), Empty_row) << r;
        EXPECT_EQ(RowAttr(1, r), palette::Panel) << r;
    }
    EXPECT_EQ(WindowRow(1, 21), " No directories and known files.      ");
    EXPECT_EQ(pc::test::attr(Col(1, 3), 22), palette::Panel);
    // " C:\ " stands at columns 18 to 22 and only those cells are highlighted.
    EXPECT_EQ(pc::test::row(2, Col(1, 18), Col(1, 22)), " C:\\ ");
    for (int c = 2; c <= 39; ++c)
        EXPECT_EQ(pc::test::attr(Col(1, c), 2),
                  c >= 18 && c <= 22 ? palette::Panel_bar : palette::Panel)
            << c;
    for (int c : {14, 24, 33})
        EXPECT_EQ(pc::test::ch(Col(1, c), 2), 209) << c;
}

TEST_F(PanelDraw, RowsShowDirectoriesAndFilesInTheirColumns) {
    Fill(0, 2, 1);
    Panels.files[0][2].size = 1234;
    std::strcpy(Panels.files[0][2].time, "11:59p");
    Show(0);
    EXPECT_EQ(RowText(0, 0), "..          \xB3\x10UP--DIR\x11\xB3 3-01-91\xB3 9:05a");
    EXPECT_EQ(RowText(0, 1), "D01         \xB3\x10SUB-DIR\x11\xB3 3-01-91\xB3 9:05a");
    EXPECT_EQ(RowText(0, 2), "f001     txt\xB3     1234\xB3 3-01-91\xB3"
                             "11:59p");
    EXPECT_EQ(RowText(0, 3), Empty_row);
    // The info row has blanks in place of the separators.
    EXPECT_EQ(WindowRow(0, 21), "..           \x10UP--DIR\x11  3-01-91  9:05a");
}

TEST_F(PanelDraw, SelectedRowIsYellowAndEmptyRowsStayLightCyan) {
    Fill(0, 0, 5);
    Panels.files[0][4].selected = 1;
    Panels.selected[0] = 1;
    Panels.selected_bytes[0] = Panels.files[0][4].size;
    Show(0); // the left panel is not the active one
    for (int r = 0; r < Page_lines; ++r)
        EXPECT_EQ(RowAttr(0, r), r == 4 ? palette::Marked : palette::Panel) << r;
    // No bar and no path highlight in the inactive panel, but its own info row.
    for (int c = 2; c <= 39; ++c)
        EXPECT_EQ(pc::test::attr(Col(0, c), 2), palette::Panel) << c;
    EXPECT_NE(WindowRow(0, 21).find("500 bytes in 1 selected file "), std::string::npos);
}

TEST_F(PanelDraw, InfoRowShowsCurrentEntryOrSummary) {
    Fill(1, 0, 3);
    Panels.cursor_row[1] = 2;
    Show(1);
    EXPECT_EQ(WindowRow(1, 21), "f003     txt       300  3-01-91  9:05a");
    EXPECT_EQ(RowAttr(1, 2), palette::Panel_bar); // the bar

    struct {
        int count;
        std::uint32_t bytes;
        const char* text;
    } const cases[] = {
        {1, 1234, "1234 bytes in 1 selected file"},
        {2, 1234, "1234 bytes in 2 selected files"},
        // too long for the row: the total is given in kilobytes
        {112, 4000000000u, "3906250K in 112 selected files"},
    };
    for (const auto& c : cases) {
        Panels.selected[1] = c.count;
        Panels.selected_bytes[1] = static_cast<std::int32_t>(c.bytes);
        PrintCurrent(1);
        const std::string text = c.text;
        const std::string row = WindowRow(1, 21);
        const std::size_t at = (38 - text.size()) / 2;
        EXPECT_EQ(row, std::string(at, ' ') + text + std::string(38 - at - text.size(), ' '))
            << c.text;
        EXPECT_EQ(pc::test::attr(Col(1, 2 + static_cast<int>(at)), 22), palette::Marked);
    }
}

TEST_F(PanelDraw, LongestPathFillsTheBorderOverItsJoints) {
    std::strcpy(Panels.path_line[1], "C:\\...A\\LETTERS\\CONVERTED\\FILES\\1991");
    Show(1);
    EXPECT_EQ(WindowRow(1, 1), " C:\\...A\\LETTERS\\CONVERTED\\FILES\\1991 ");
    for (int c = 2; c <= 39; ++c)
        EXPECT_EQ(pc::test::attr(Col(1, c), 2), palette::Panel_bar) << c;
    EXPECT_EQ(pc::test::ch(Col(1, 1), 2), 201); // the frame corners stay
    EXPECT_EQ(pc::test::ch(Col(1, 40), 2), 187);
}

TEST_F(PanelDraw, PathHighlightFollowsTheActivePanel) {
    Show(0);
    Show(1);
    ChPathAttr(1, palette::Panel);
    ChPathAttr(0, palette::Panel_bar);
    EXPECT_EQ(pc::test::attr(Col(0, 18), 2), palette::Panel_bar);
    EXPECT_EQ(pc::test::attr(Col(0, 22), 2), palette::Panel_bar);
    EXPECT_EQ(pc::test::attr(Col(0, 23), 2), palette::Panel);
    EXPECT_EQ(pc::test::attr(Col(1, 18), 2), palette::Panel);
}

TEST_F(PanelDraw, UpdatePaneKeepsTheConsoleWindowAndAttribute) {
    testing_support::temp_tree tree;
    tree.mkdir("DOS");
    tree.write("DOS/memo.awp", "hello");
    dos::init(("C=" + tree.root()).c_str(), tree.root().c_str());
    Panels.drive[0] = 2;
    std::strcpy(Panels.path[0], "C:\\DOS");
    std::strcpy(Panels.path_line[0], "C:\\DOS");
    Enter(1);
    pc::textattr(0x4F);
    UpdatePane(0);

    pc::text_info after;
    pc::gettextinfo(&after);
    EXPECT_EQ(after.winleft, Pane_left[1]);
    EXPECT_EQ(after.attribute, 0x4F);
    EXPECT_EQ(Name(0, 0), "..");
    EXPECT_EQ(Name(0, 1), "memo");
    EXPECT_EQ(RowAttr(0, 0), palette::Panel); // not the active panel: no bar
}
