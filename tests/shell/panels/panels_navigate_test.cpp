// SPDX-License-Identifier: MIT
// Moving the cursor: the arithmetic of every move over the model, which
// moves redraw the page and which only move the bar, the one-line scroll at
// the edges of the page, empty panels, and Tab between the panels.
#include "panels_fixture.h"

using namespace panels_testing;

namespace {

class PanelNavigate : public PanelScreen {
  protected:
    // Marks every entry row of the right panel in a cell that only a
    // redraw of the page writes over.
    static void MarkRows() {
        for (int r = 0; r < Page_lines; ++r)
            Screen.page[((r + 3) * 80 + Col(1, 10) - 1) * 2] = '#';
    }
    static bool RowsMarked() {
        for (int r = 0; r < Page_lines; ++r)
            if (pc::test::ch(Col(1, 10), r + 4) != '#') return false;
        return true;
    }
    static std::string AllAttrs() {
        std::string s;
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x)
                s += static_cast<char>(pc::test::attr(x, y));
        return s;
    }
};

} // namespace

TEST_F(PanelNavigate, MovesFollowThePageArithmetic) {
    enum redraw { Bar_only, Page };
    struct {
        const char* what;
        slaveptr move;
        int files, view, line;
        int new_view, new_line;
        redraw drawn;
    } const cases[] = {
        {"PgDn on 10", PageDown, 10, 0, 4, 0, 9, Bar_only},
        {"PgUp on 10", PageUp, 10, 0, 4, 0, 0, Bar_only},
        {"PgUp from 40", PageUp, 50, 30, 10, 7, 16, Page},
        {"PgUp from 30", PageUp, 50, 25, 5, 0, 13, Page},
        {"PgUp from 17", PageUp, 50, 12, 5, 0, 0, Page},
        {"PgDn from 5", PageDown, 50, 0, 5, 22, 0, Page},
        {"PgDn from 30", PageDown, 50, 20, 10, 33, 14, Page},
        {"PgDn near the end", PageDown, 50, 30, 10, 33, 16, Page},
        {"PgDn on the last page", PageDown, 50, 33, 2, 33, 16, Bar_only},
        {"Home on the first page", GoHome, 50, 0, 7, 0, 0, Bar_only},
        {"Home further down", GoHome, 50, 20, 3, 0, 0, Page},
        {"Home in a short list", GoHome, 10, 0, 7, 0, 0, Bar_only},
        {"End in a short list", GoEnd, 10, 0, 2, 0, 9, Bar_only},
        {"End in a long list", GoEnd, 50, 0, 0, 33, 16, Page},
        {"End on the last page", GoEnd, 50, 33, 16, 33, 16, Page},
        {"End in a page-long list", GoEnd, 17, 0, 3, 0, 16, Page},
        {"Up on the first entry", MoveUp, 50, 0, 0, 0, 0, Bar_only},
        {"Up within the page", MoveUp, 50, 10, 4, 10, 3, Bar_only},
        {"Down within the page", MoveDown, 50, 10, 4, 10, 5, Bar_only},
        {"Down on the last entry", MoveDown, 50, 33, 16, 33, 16, Bar_only},
        {"Down on the last of a short list", MoveDown, 10, 0, 9, 0, 9, Bar_only},
    };
    for (const auto& c : cases) {
        Fill(1, 0, c.files);
        Panels.top_entry[1] = c.view;
        Panels.cursor_row[1] = c.line;
        Show(1);
        MarkRows();
        c.move();
        EXPECT_EQ(Panels.top_entry[1], c.new_view) << c.what;
        EXPECT_EQ(Panels.cursor_row[1], c.new_line) << c.what;
        EXPECT_EQ(RowsMarked(), c.drawn == Bar_only) << c.what;
        for (int r = 0; r < Page_lines; ++r)
            EXPECT_EQ(RowAttr(1, r), r == c.new_line ? palette::Panel_bar : palette::Panel)
                << c.what << " row " << r;
        EXPECT_EQ(Name(1, c.new_line), Panels.files[1][c.new_view + c.new_line].name) << c.what;
        // The info row always shows the entry under the cursor.
        EXPECT_EQ(WindowRow(1, 21).substr(0, 4), Panels.files[1][c.new_view + c.new_line].name)
            << c.what;
    }
}

TEST_F(PanelNavigate, MovesWithinThePageChangeOnlyAttributes) {
    Fill(1, 0, 10);
    Panels.cursor_row[1] = 3;
    Show(1);
    const std::string before = AllText(21);
    MoveDown();
    MoveDown();
    MoveUp();
    PageDown();
    GoHome();
    EXPECT_EQ(AllText(21), before);
    EXPECT_EQ(Panels.cursor_row[1], 0);
}

TEST_F(PanelNavigate, EveryMoveOnAnEmptyPanelDrawsNothing) {
    Show(1);
    const std::string text = AllText();
    const std::string attrs = AllAttrs();
    for (slaveptr move : {MoveUp, MoveDown, GoHome, GoEnd, PageUp, PageDown})
        move();
    EXPECT_EQ(AllText(), text);
    EXPECT_EQ(AllAttrs(), attrs);
}

TEST_F(PanelNavigate, DownOnTheBottomRowScrollsOneLine) {
    Fill(1, 0, 50);
    Panels.cursor_row[1] = 16;
    Fill(0, 0, 30);
    Show(0);
    Show(1);
    std::string left_panel;
    for (int y = 4; y <= 20; ++y)
        left_panel += pc::test::row(y, 1, 40);
    const std::string frame_left = pc::test::row(4, Col(1, 1), Col(1, 1));
    const std::string headings = WindowRow(1, 2);
    const std::string separator = WindowRow(1, 20);
    MoveDown();
    EXPECT_EQ(Panels.top_entry[1], 1);
    EXPECT_EQ(Name(1, 0), "f002"); // the entry that was on row 1
    EXPECT_EQ(Name(1, 15), "f017");
    EXPECT_EQ(Name(1, 16), "f018");
    EXPECT_EQ(RowText(1, 16), "f018     txt\xB3     1800\xB3 3-01-91\xB3 9:05a");
    EXPECT_EQ(RowAttr(1, 16), palette::Panel_bar);
    EXPECT_EQ(RowAttr(1, 15), palette::Panel);
    // Only the entry rows inside the frame moved.
    EXPECT_EQ(WindowRow(1, 2), headings);
    EXPECT_EQ(WindowRow(1, 20), separator);
    EXPECT_EQ(pc::test::row(4, Col(1, 1), Col(1, 1)), frame_left);
    EXPECT_EQ(pc::test::ch(Col(1, 40), 20), 186);
    // The other panel is untouched.
    std::string left_after;
    for (int y = 4; y <= 20; ++y)
        left_after += pc::test::row(y, 1, 40);
    EXPECT_EQ(left_after, left_panel);
}

TEST_F(PanelNavigate, UpOnTheTopRowScrollsOneLine) {
    Fill(1, 0, 50);
    Panels.top_entry[1] = 5;
    Show(1);
    MoveUp();
    EXPECT_EQ(Panels.top_entry[1], 4);
    EXPECT_EQ(Panels.cursor_row[1], 0);
    EXPECT_EQ(Name(1, 0), "f005");
    EXPECT_EQ(Name(1, 1), "f006");
    EXPECT_EQ(Name(1, 16), "f021");
    EXPECT_EQ(RowAttr(1, 0), palette::Panel_bar);
    EXPECT_EQ(RowAttr(1, 1), palette::Panel);
}

TEST_F(PanelNavigate, BarOnASelectedEntryKeepsItYellow) {
    Fill(1, 0, 5);
    Panels.files[1][0].selected = 1;
    Panels.selected[1] = 1;
    Panels.selected_bytes[1] = 100;
    Show(1);
    EXPECT_EQ(RowAttr(1, 0), palette::Bar_marked);
    MoveDown();
    EXPECT_EQ(RowAttr(1, 0), palette::Marked);
    EXPECT_EQ(RowAttr(1, 1), palette::Panel_bar);
}

TEST_F(PanelNavigate, TabHandsTheCursorOverAndBack) {
    Fill(1, 0, 20);
    Panels.cursor_row[1] = 5;
    Show(0); // the left panel is empty
    Show(1);
    Switch();
    EXPECT_EQ(Panels.active, 0);
    pc::text_info w;
    pc::gettextinfo(&w);
    EXPECT_EQ(w.winleft, 1);
    EXPECT_EQ(w.winright, 40);
    for (int r = 0; r < Page_lines; ++r) {
        EXPECT_EQ(RowAttr(0, r), palette::Panel) << r; // no bar on the empty panel
        EXPECT_EQ(RowAttr(1, r), palette::Panel) << r;
    }
    EXPECT_EQ(pc::test::attr(Col(0, 18), 2), palette::Panel_bar);
    EXPECT_EQ(pc::test::attr(Col(1, 18), 2), palette::Panel);

    Switch();
    EXPECT_EQ(Panels.active, 1);
    EXPECT_EQ(RowAttr(1, 5), palette::Panel_bar);
    EXPECT_EQ(pc::test::attr(Col(0, 18), 2), palette::Panel);
    EXPECT_EQ(pc::test::attr(Col(1, 18), 2), palette::Panel_bar);
    EXPECT_EQ(Panels.cursor_row[1], 5);
}
