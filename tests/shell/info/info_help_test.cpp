// SPDX-License-Identifier: MIT
// Help (F1): the index with its menu words, the three pages, their buttons,
// the format page sized from its text, and the highlight of the key page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info/info.h"
#include "support/shell_fixture.h"

using namespace testing_support;

namespace {

constexpr int Esc = 27;

class HelpTest : public ::testing::Test {
  protected:
    std::string before;

    void SetUp() override {
        fresh_shell();
        Start();
    }

    void Start() {
        fresh_console();
        MakeScreen();
        pc::window(Pane_left[1], 2, Pane_right[1], 23);
        before = screen_snapshot();
    }

    // Runs F1 with the keys of `script`; true when help still waited for a
    // key when they ran out.
    static bool Run(const std::string& script) {
        pc::test::text(script);
        try {
            Help();
        } catch (const pc::test::script_exhausted&) {
            return true;
        }
        return false;
    }

    static bool IndexShown() { return screen_row(7, 35, 46) == " Help index "; }
    static bool PageShown(const char* title, int row) {
        return screen_row(row).find(title) != std::string::npos;
    }
};

} // namespace

TEST_F(HelpTest, IndexWordsSitInTheirSentences) {
    EXPECT_TRUE(Run(""));
    EXPECT_TRUE(IndexShown());
    EXPECT_EQ(screen_row(8, 25, 50), "    You can find out here:");
    EXPECT_EQ(screen_row(9, 25, 55), "how to  Control  this  program,");
    EXPECT_EQ(screen_row(10, 25, 55), "or you can  get Info  about it,");
    EXPECT_EQ(screen_row(11, 25, 53), "or recall  conversion Formats");
    EXPECT_EQ(screen_row(13, 25, 55), "  And, at last, you can  Quit .");
    EXPECT_EQ(pc::test::attr(33, 9), palette::Pulldown_highlight) << "first item highlighted";
    EXPECT_EQ(pc::test::attr(41, 10), palette::Pulldown_hot) << "hot letter I in yellow";
    EXPECT_EQ(pc::test::attr(25, 8), palette::Cyan_window) << "text black on cyan";
}

TEST_F(HelpTest, PagesOpenByHotLetterAndButtonsLeadBackOrOut) {
    EXPECT_TRUE(Run("c"));
    EXPECT_TRUE(PageShown(" Control help ", 4));
    EXPECT_EQ(screen_row(21, 27, 35), "[ Index ]");
    EXPECT_EQ(pc::test::attr(27, 21), palette::Pulldown_highlight) << "a page opens on [ Index ]";

    Start();
    EXPECT_TRUE(Run("ci"));
    EXPECT_TRUE(IndexShown()) << "I on a page: back to the index";

    Start();
    EXPECT_TRUE(Run("cic"));
    EXPECT_TRUE(PageShown(" Control help ", 4)) << "C in the index: the key page again";

    Start();
    EXPECT_FALSE(Run("cc"));
    EXPECT_EQ(screen_snapshot(), before) << "C on a page: help is gone without trace";

    Start();
    EXPECT_TRUE(Run("i"));
    EXPECT_TRUE(PageShown(" This is Bivert demo ", 7));

    Start();
    EXPECT_FALSE(Run("q"));
    EXPECT_EQ(screen_snapshot(), before);
}

TEST_F(HelpTest, EscOnAPageReturnsToTheIndexAndInTheIndexCloses) {
    pc::test::text("f");
    pc::test::key(Esc);
    try {
        Help();
        FAIL() << "help closed";
    } catch (const pc::test::script_exhausted&) {}
    EXPECT_TRUE(IndexShown());

    Start();
    pc::test::text("f");
    pc::test::key(Esc);
    pc::test::key(Esc);
    Help();
    EXPECT_EQ(screen_snapshot(), before);
}

TEST_F(HelpTest, ButtonsMoveWithLeftAndRightOnly) {
    pc::test::text("c");
    pc::test::ext(pc::scan::Down);
    pc::test::ext(pc::scan::Left); // wraps to [ Cancel ]
    try {
        Help();
    } catch (const pc::test::script_exhausted&) {}
    EXPECT_EQ(pc::test::attr(45, 21), palette::Pulldown_highlight);
    EXPECT_EQ(pc::test::attr(27, 21), palette::Pulldown);
}

TEST_F(HelpTest, HelpReopensOnTheItemLastUsed) {
    pc::test::text("f");
    pc::test::key(Esc);
    pc::test::key(Esc);
    Help();
    Start();
    EXPECT_TRUE(Run(""));
    EXPECT_EQ(pc::test::attr(36, 11), palette::Pulldown_highlight)
        << "\" conversion Formats\" highlighted";
    EXPECT_EQ(pc::test::attr(34, 9), palette::Pulldown);
}

// The format page's window is sized from the stored list.
TEST_F(HelpTest, FormatPageRectangleFollowsItsText) {
    EXPECT_TRUE(Run("f"));
    EXPECT_EQ(pc::test::ch(7, 6), 201) << "frame from column 7, row 6";
    EXPECT_EQ(pc::test::ch(72, 18), 188) << "to column 72, row 18";
    EXPECT_EQ(pc::test::attr(4, 5) >> 4, 3) << "sheet from column 4, row 5";
    EXPECT_EQ(pc::test::attr(75, 19) >> 4, 3) << "to column 75, row 19";
    EXPECT_NE(pc::test::attr(3, 5) >> 4, 3);
    EXPECT_EQ(pc::test::attr(76, 6), palette::Shadow) << "shadow";
    EXPECT_NE(pc::test::attr(76, 5), palette::Shadow);
    EXPECT_EQ(screen_row(7, 9, 23), "ASCII data base");
    EXPECT_EQ(pc::test::attr(9, 7), palette::Help_highlight);
    EXPECT_EQ(pc::test::ch(32, 7), '-') << "the dash on the 24th character";
    EXPECT_EQ(pc::test::attr(32, 7), palette::Cyan_window);
    EXPECT_EQ(screen_row(15, 9, 45), "Generic word processor - the same as ");
    EXPECT_EQ(pc::test::ch(7, 16), 199);
    EXPECT_EQ(pc::test::ch(72, 16), 182) << "separator on row 16 joins the frame";
    EXPECT_EQ(screen_row(17, 27, 35), "[ Index ]");
    EXPECT_EQ(screen_row(17, 45, 54), "[ Cancel ]");
    EXPECT_NE(screen_row(6).find(" Files' formats "), std::string::npos);
}

TEST_F(HelpTest, KeyPageHighlightCarriesFromLineTenIntoEleven) {
    EXPECT_TRUE(Run("c"));
    // Text from column 8, row 5: line 10 is row 14, line 11 row 15.
    EXPECT_EQ(screen_row(14, 18, 20), "F9 ");
    EXPECT_EQ(pc::test::attr(18, 14), palette::Help_highlight);
    EXPECT_EQ(pc::test::ch(8, 15), 26);
    EXPECT_EQ(pc::test::ch(10, 15), 27);
    EXPECT_EQ(pc::test::attr(8, 15), palette::Help_highlight) << "arrows still highlighted";
    EXPECT_EQ(pc::test::attr(10, 15), palette::Help_highlight);
    EXPECT_EQ(screen_row(15, 11, 14), " or ");
    EXPECT_EQ(pc::test::attr(12, 15), palette::Cyan_window) << "\" or \" plain";
    EXPECT_EQ(pc::test::ch(15, 15), 24);
    EXPECT_EQ(pc::test::attr(15, 15), palette::Help_highlight);
    EXPECT_EQ(screen_row(15, 21, 46), "to move between the items.");
    EXPECT_EQ(pc::test::attr(21, 15), palette::Cyan_window);
    // Columns of the two-column lines, and the last line above the separator.
    EXPECT_EQ(pc::test::ch(44, 7), 25);
    EXPECT_EQ(screen_row(7, 50, 69), "moves one file down.");
    EXPECT_EQ(screen_row(19, 37, 39), "Alt");
    EXPECT_EQ(pc::test::ch(6, 20), 199);
}

// Every highlighted and plain part of the three pages, at the line and
// column (counted within the text) where it stands.
TEST_F(HelpTest, PagePartsStandAtTheirColumnsInTheirColours) {
    struct part {
        int line, column;
        const char* text;
        bool highlighted;
    };
    struct page {
        const char* key;
        int left, top; // screen cell of line 1, column 1
        std::vector<part> parts;
    };
    const std::vector<page> pages = {
        {"c",
         8,
         5,
         {
             {1, 20, "When you are in the panels:", true},
             {2, 1, "Tab", true},
             {2, 7, "toggles between the panels.", false},
             {3, 1, "\x18", true},
             {3, 7, "moves one file up", false},
             {3, 37, "\x19", true},
             {3, 43, "moves one file down.", false},
             {4, 1, "PgUp", true},
             {4, 7, "moves one page up,", false},
             {4, 37, "PgDn", true},
             {4, 43, "moves one page down.", false},
             {5, 1, "Home", true},
             {5, 7, "moves to the first file,", false},
             {5, 37, "End", true},
             {5, 43, "moves to the last one.", false},
             {6, 1, "Ins", true},
             {6, 7, "selects / unselects the file which is currently hilighted.", false},
             {7, 1, "+", true},
             {7, 7, "selects group of the files using a mask.", false},
             {8, 1, "-", true},
             {8, 7, "unselects group of the files using a mask.", false},
             {10, 11, "F9  brings you to the main menu, and there :", true},
             {11, 1, "\x1a \x1b", true},
             {11, 4, " or ", false},
             {11, 8, "\x18 \x19", true},
             {11, 14, "to move between the items.", false},
             {12, 1, "Enter", true},
             {12, 14, "to select  the currently hilighted item,", false},
             {12, 55, "or", true},
             {12, 57, " press", false},
             {13, 1, "the  hilighted  letter", true},
             {13, 23, " of the item name to  select it  quickly.", false},
             {14, 1, "In the", false},
             {14, 9, "bottom line", true},
             {14, 20, "  of the screen  function keys  are  listed.", false},
             {15, 7, "( and if you press the", false},
             {15, 30, "Alt", true},
             {15, 33, " key you will see more )", false},
         }},
        {"i",
         18,
         8,
         {
             {1, 1, "  This is the demo of the  ", false},
             {1, 28, "Bivert 1.0", true},
             {1, 38, "  -", false},
             {2, 1, "multi-purpose file conversion interface shell,", false},
             {5, 1, "AW word processor  \x1a  ASCII  text  file", true},
             {5, 40, "   and", false},
             {6, 1, "ASCII  text  file  \x1a  AW word processor", true},
             {7, 1, "are the only conversions you can perform here.", false},
             {8, 1, "  Other formats supported by ", false},
             {8, 30, "Bivert 1.0", true},
             {9, 1, "are listed,  but not available  in this  demo.", false},
         }},
        {"f",
         9,
         7,
         {
             {1, 1, "ASCII data base", true},
             {1, 16, "        - delimited ASCII file (", false},
             {1, 48, " .dtf", true},
             {1, 53, " )", false},
             {2, 1, "dBase III", true},
             {2, 10, "              - dBase III file (", false},
             {2, 42, " .dbf ", true},
             {2, 48, ")", false},
             {3, 1, "AW data base", true},
             {3, 13, "           - AppleWorks database (", false},
             {3, 47, " .adb ", true},
             {3, 53, ")", false},
             {4, 1, "Lotus 1-2-3", true},
             {4, 12, "            - Lotus 1-2-3 file ( ", false},
             {4, 45, ".wk1", true},
             {4, 49, " )", false},
             {5, 1, "AW spread sheet", true},
             {5, 16, "        - AppleWorks spreadsheet file ( ", false},
             {5, 56, ".asp", true},
             {5, 60, " )", false},
             {6, 1, "Word Perfect", true},
             {6, 13, "           - Word Perfect 5.0 file ( ", false},
             {6, 50, ".wp", true},
             {6, 53, " )", false},
             {7, 1, "ASCII text file", true},
             {7, 16, "        - ASCII file w/o format info ( ", false},
             {7, 55, ".txt", true},
             {7, 59, " )", false},
             {8, 1, "AW word processor", true},
             {8, 18, "      - AppleWorks word processor file( ", false},
             {8, 58, ".awp", true},
             {8, 62, " )", false},
             {9, 1, "Generic word processor", true},
             {9, 23, " - the same as ", false},
             {9, 38, "ASCII text file", true},
         }},
    };
    for (const page& p : pages) {
        Start();
        ASSERT_TRUE(Run(p.key)) << p.key;
        for (const part& q : p.parts) {
            const int x = p.left + q.column - 1, y = p.top + q.line - 1;
            const int len = static_cast<int>(std::string(q.text).size());
            EXPECT_EQ(screen_row(y, x, x + len - 1), q.text) << p.key << " line " << q.line;
            for (int k = 0; k < len; ++k)
                EXPECT_EQ(pc::test::attr(x + k, y),
                          q.highlighted ? palette::Help_highlight : palette::Cyan_window)
                    << p.key << " line " << q.line << " column " << q.column + k;
        }
    }
}
