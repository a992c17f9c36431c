// SPDX-License-Identifier: MIT
// Selection: the mask matcher (normalising, first-fit matching, splitting a
// mask into name and extension), Ins on single entries, and the group
// dialogs with their counters, notice and Esc.
#include "panels_fixture.h"

#include <vector>

using namespace panels_testing;
using testing_support::on_screen;

TEST(NormalizeMask, CollapsesWildcardRunsWithAStar) {
    struct {
        const char* in;
        const char* out;
    } const cases[] = {
        {"a**b", "a*b"}, {"??*", "*"}, {"*?", "*"},  {"?a??", "?a??"},   {"?*a?b", "*a?b"},
        {"ab c", "ab"},  {"", ""},     {"***", "*"}, {"a?*?b*", "a*b*"},
    };
    for (const auto& c : cases) {
        char mask[16];
        std::strcpy(mask, c.in);
        NormalizeMask(mask);
        EXPECT_STREQ(mask, c.out) << c.in;
    }
}

TEST(FitMask, FirstFitWithoutBacktracking) {
    struct {
        const char* mask;
        const char* name;
        int fits;
    } const cases[] = {
        {"*", "letter", 1},     {"let*", "letter", 1},
        {"l*r", "letter", 1},   {"?etter", "letter", 1},
        {"a?", "a", 1},         {"a?", "ab", 1},
        {"a?", "abc", 0},       {"a??", "abc", 1},
        {"a?c", "ac", 1},       {"a?c", "abbc", 0},
        {"*ab", "abab", 1},     {"*b?", "bxbz", 0},
        {"*x*", "txt", 1},      {"*x*", "tx", 0},
        {"?a?", "bab", 1},      {"?a?", "ba", 0},
        {"a*", "a", 1},         {"letter", "letter", 1},
        {"lette", "letter", 0}, {"letters", "letter", 0},
        {"", "txt", 0},         {"", "", 1},
        {"*", "", 1},           {"a**r", "ar", 1},
    };
    for (const auto& c : cases) {
        char mask[16];
        std::strcpy(mask, c.mask);
        EXPECT_EQ(FitMask(mask, c.name), c.fits) << c.mask << " / " << c.name;
    }
}

TEST(Matches, StopsAtTheFirstWildcardOrDifference) {
    const char* sample = "letter";
    const char* pattern = "let*r";
    EXPECT_EQ(Matches(&sample, &pattern), 1);
    EXPECT_STREQ(sample, "ter");
    EXPECT_STREQ(pattern, "*r");

    sample = "abc";
    pattern = "abd";
    EXPECT_EQ(Matches(&sample, &pattern), 0);
    EXPECT_STREQ(sample, "c");
}

namespace {

class PanelSelect : public PanelScreen {
  protected:
    void SetUp() override {
        PanelScreen::SetUp();
        Add(1, "..", "   ", -2);
        Add(1, "DOCS", "   ", -1);
        Add(1, "abcdefgh", "txt", 1000);
        Add(1, "letter", "txt", 200);
        Add(1, "notes", "txt", 30);
        Add(1, "a", "wp", 4);
        Show(1);
    }
    static std::vector<std::string> SelectedNames() {
        std::vector<std::string> out;
        for (int k = 0; k < Panels.file_count[1]; ++k)
            if (Panels.files[1][k].selected) out.emplace_back(Panels.files[1][k].name);
        return out;
    }
    static void ClearSelection() {
        for (int k = 0; k < Panels.file_count[1]; ++k)
            Panels.files[1][k].selected = 0;
        Panels.selected[1] = 0;
        Panels.selected_bytes[1] = 0;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(PanelSelect, MaskSplitsIntoNameAndExtension) {
    struct {
        const char* mask;
        Names selected;
    } const cases[] = {
        {"*.*", {"abcdefgh", "letter", "notes", "a"}},
        {"*", {}}, // no extension mask: matches no extension
        {"*.TXT", {"abcdefgh", "letter", "notes"}},
        {"LET*.T?T", {"letter"}},
        {"abcdefgh.txt", {"abcdefgh"}},
        {"abcdefghi.txt", {}},          // the ninth character is skipped: ".tx"
        {"abcdefghitxt", {"abcdefgh"}}, // and stands in for the dot
        {"*.w", {}},
        {"*.wp?", {"a"}},
        {"?????????????", {"abcdefgh", "letter", "notes", "a"}},
        {"*************", {"abcdefgh", "letter", "notes", "a"}},
        {".............", {}},
        {"d*.*", {}}, // directories are never selected
    };
    for (const auto& c : cases) {
        ClearSelection();
        std::strcpy(Panels.mask, c.mask);
        EXPECT_EQ(SelOrUns(0), c.selected.empty() ? 0 : 1) << c.mask;
        EXPECT_EQ(SelectedNames(), c.selected) << c.mask;
        EXPECT_EQ(Panels.selected[1], static_cast<int>(c.selected.size())) << c.mask;
        EXPECT_STREQ(Panels.mask, c.mask); // the mask itself is kept as typed
    }
}

TEST_F(PanelSelect, GroupOperationsKeepTheCountersInStep) {
    Panels.files[1][3].selected = 1; // letter, already selected
    Panels.selected[1] = 1;
    Panels.selected_bytes[1] = 200;
    std::strcpy(Panels.mask, "*.txt");
    EXPECT_EQ(SelOrUns(0), 1);
    EXPECT_EQ(Panels.selected[1], 3);
    EXPECT_EQ(Panels.selected_bytes[1], 1230);
    EXPECT_EQ(SelOrUns(0), 1); // matches again, changes nothing
    EXPECT_EQ(Panels.selected[1], 3);
    EXPECT_EQ(Panels.selected_bytes[1], 1230);

    std::strcpy(Panels.mask, "a*.*");
    EXPECT_EQ(SelOrUns(1), 1);
    EXPECT_EQ(Panels.selected[1], 2);
    EXPECT_EQ(Panels.selected_bytes[1], 230);
    EXPECT_EQ(SelectedNames(), (Names{"letter", "notes"}));
}

TEST_F(PanelSelect, InsOnDirectoriesAndEmptyPanelsDoesNothing) {
    std::vector<int> attrs;
    for (int r = 0; r < Page_lines; ++r)
        attrs.push_back(RowAttr(1, r));
    for (int row : {0, 1}) { // ".." and DOCS
        Panels.cursor_row[1] = row;
        ToggleSelect();
        EXPECT_EQ(Panels.cursor_row[1], row);
        EXPECT_EQ(Panels.selected[1], 0);
        EXPECT_EQ(Panels.files[1][row].selected, 0);
    }
    std::vector<int> attrs_after;
    for (int r = 0; r < Page_lines; ++r)
        attrs_after.push_back(RowAttr(1, r));
    EXPECT_EQ(attrs_after, attrs);
    Panels.file_count[1] = Panels.dir_count[1] = 0;
    ToggleSelect();
    EXPECT_EQ(Panels.selected[1], 0);
}

TEST_F(PanelSelect, InsSelectsAndMovesDown) {
    Panels.cursor_row[1] = 2;
    ShowFiles(1);
    ToggleSelect();
    EXPECT_EQ(Panels.files[1][2].selected, 1);
    EXPECT_EQ(Panels.selected[1], 1);
    EXPECT_EQ(Panels.selected_bytes[1], 1000);
    EXPECT_EQ(Panels.cursor_row[1], 3);
    EXPECT_EQ(RowAttr(1, 2), palette::Marked);
    EXPECT_EQ(RowAttr(1, 3), palette::Panel_bar);
    EXPECT_EQ(WindowRow(1, 21), "    1000 bytes in 1 selected file     ");
    ToggleSelect();
    EXPECT_EQ(WindowRow(1, 21), "    1200 bytes in 2 selected files    ");
}

TEST_F(PanelSelect, InsOnTheLastEntryKeepsTheBarThere) {
    Panels.cursor_row[1] = 5;
    ShowFiles(1);
    ToggleSelect();
    EXPECT_EQ(Panels.cursor_row[1], 5);
    EXPECT_EQ(Panels.files[1][5].selected, 1);
    EXPECT_EQ(RowAttr(1, 5), palette::Bar_marked);
    ToggleSelect();
    EXPECT_EQ(Panels.files[1][5].selected, 0);
    EXPECT_EQ(Panels.selected[1], 0);
    EXPECT_EQ(Panels.selected_bytes[1], 0);
    EXPECT_EQ(RowAttr(1, 5), palette::Panel_bar);
}

TEST_F(PanelSelect, SelectDialogSelectsAndRedrawsThePanel) {
    pc::test::key(13); // accept "*.*"
    SelectGroup();
    EXPECT_EQ(Panels.selected[1], 4);
    EXPECT_EQ(Panels.selected_bytes[1], 1234);
    EXPECT_EQ(pc::test::pending(), 0u); // no notice waited for a key
    EXPECT_NE(WindowRow(1, 21).find("1234 bytes in 4 selected files"), std::string::npos);
    for (int r = 2; r <= 5; ++r)
        EXPECT_EQ(RowAttr(1, r), palette::Marked) << r;
    EXPECT_EQ(RowAttr(1, 0), palette::Panel_bar); // the bar stays on ".."
    pc::text_info w;
    pc::gettextinfo(&w);
    EXPECT_EQ(w.winleft, Pane_left[1]);
    EXPECT_EQ(w.wintop, 2);
    EXPECT_EQ(w.winbottom, 23);

    pc::test::text("a*.*");
    pc::test::key(13);
    UnselectGroup();
    EXPECT_EQ(Panels.selected[1], 2);
    EXPECT_EQ(Panels.selected_bytes[1], 230);
}

TEST_F(PanelSelect, DialogLayoutAndOfferedMask) {
    std::strcpy(Panels.mask, "*.wp");
    EXPECT_THROW(UnselectGroup(), pc::test::script_exhausted); // stops inside the editor
    EXPECT_EQ(pc::test::row(7, 34, 43), " Unselect ");
    EXPECT_EQ(pc::test::row(8, 31, 48), "Unselect the files");
    EXPECT_EQ(pc::test::row(9, 31, 44), "*.wp          ");
    EXPECT_EQ(pc::test::attr(31, 9), palette::Input_field);
    EXPECT_EQ(pc::test::attr(44, 9), palette::Input_field);
    EXPECT_EQ(pc::test::attr(45, 9), palette::Dialog);
    EXPECT_EQ(pc::test::ch(29, 7), 201);
    EXPECT_EQ(pc::test::attr(55, 12), palette::Shadow); // shadow
}

TEST_F(PanelSelect, MaskMatchingOnlyDirectoriesShowsTheNotice) {
    pc::test::text("d*.*");
    pc::test::key(13);
    EXPECT_THROW(SelectGroup(), pc::test::script_exhausted); // waits in the notice
    EXPECT_EQ(Panels.selected[1], 0);
    EXPECT_EQ(pc::test::row(7, 36, 43), " Select ");
    EXPECT_EQ(pc::test::row(8, 29, 51), "Could not find a match:");
    EXPECT_TRUE(on_screen("\"d*.*\""));
    EXPECT_EQ(pc::test::row(10, 38, 41), " Ok ");
    EXPECT_EQ(pc::test::attr(38, 10), palette::Notice_ok_highlight);
    EXPECT_EQ(pc::test::attr(30, 9), palette::Notice);
}

TEST_F(PanelSelect, NoticeClosesOnAnyKeyAndRestoresTheScreen) {
    std::string before;
    for (int y = 6; y <= 13; ++y)
        before += pc::test::row(y);
    pc::test::text("*");
    pc::test::key(13);
    pc::test::ext(pc::scan::F5); // an extended key closes it, both codes read
    SelectGroup();
    EXPECT_EQ(pc::test::pending(), 0u);
    std::string after;
    for (int y = 6; y <= 13; ++y)
        after += pc::test::row(y);
    EXPECT_EQ(after, before);
}

TEST_F(PanelSelect, EscKeepsTheTypedMaskAndSelectsNothing) {
    const std::string screen = AllText();
    pc::test::text("*.wp");
    pc::test::key(27);
    SelectGroup();
    EXPECT_STREQ(Panels.mask, "*.wp");
    EXPECT_EQ(Panels.selected[1], 0);
    EXPECT_EQ(pc::test::pending(), 0u);
    EXPECT_EQ(AllText(), screen); // redrawn unchanged, no notice left
}
