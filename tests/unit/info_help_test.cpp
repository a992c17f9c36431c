// Help (F1): the index with its menu words, the three pages, their buttons,
// the format page sized from its text, and the highlight of the key page.
#include <gtest/gtest.h>

#include <string>

#include "info/info.h"
#include "support/shell_fixture.h"

using namespace testing_support;

namespace {

constexpr int Esc = 27;

std::string Screen() {
    std::string all;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            all += static_cast<char>(pc::test::ch(x, y));
            all += static_cast<char>(pc::test::attr(x, y));
        }
    return all;
}

class HelpTest : public ::testing::Test {
  protected:
    std::string before;

    void SetUp() override { Start(); }

    void Start() {
        fresh_console();
        MakeScreen();
        pc::window(Pane_left[1], 2, Pane_right[1], 23);
        before = Screen();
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
    EXPECT_EQ(pc::test::attr(33, 9), 0x0F) << "first item highlighted";
    EXPECT_EQ(pc::test::attr(41, 10), 0x3E) << "hot letter I in yellow";
    EXPECT_EQ(pc::test::attr(25, 8), 0x30) << "text black on cyan";
}

TEST_F(HelpTest, PagesOpenByHotLetterAndButtonsLeadBackOrOut) {
    EXPECT_TRUE(Run("c"));
    EXPECT_TRUE(PageShown(" Control help ", 4));
    EXPECT_EQ(screen_row(21, 27, 35), "[ Index ]");
    EXPECT_EQ(pc::test::attr(27, 21), 0x0F) << "a page opens on [ Index ]";

    Start();
    EXPECT_TRUE(Run("ci"));
    EXPECT_TRUE(IndexShown()) << "I on a page: back to the index";

    Start();
    EXPECT_TRUE(Run("cic"));
    EXPECT_TRUE(PageShown(" Control help ", 4)) << "C in the index: the key page again";

    Start();
    EXPECT_FALSE(Run("cc"));
    EXPECT_EQ(Screen(), before) << "C on a page: help is gone without trace";

    Start();
    EXPECT_TRUE(Run("i"));
    EXPECT_TRUE(PageShown(" This is Bivert demo ", 7));

    Start();
    EXPECT_FALSE(Run("q"));
    EXPECT_EQ(Screen(), before);
}

TEST_F(HelpTest, EscOnAPageReturnsToTheIndexAndInTheIndexCloses) {
    pc::test::text("f");
    pc::test::key(Esc);
    try {
        Help();
        FAIL() << "help closed";
    } catch (const pc::test::script_exhausted&) {
    }
    EXPECT_TRUE(IndexShown());

    Start();
    pc::test::text("f");
    pc::test::key(Esc);
    pc::test::key(Esc);
    Help();
    EXPECT_EQ(Screen(), before);
}

TEST_F(HelpTest, ButtonsMoveWithLeftAndRightOnly) {
    pc::test::text("c");
    pc::test::ext(pc::scan::Down);
    pc::test::ext(pc::scan::Left); // wraps to [ Cancel ]
    try {
        Help();
    } catch (const pc::test::script_exhausted&) {
    }
    EXPECT_EQ(pc::test::attr(45, 21), 0x0F);
    EXPECT_EQ(pc::test::attr(27, 21), 0x3F);
}

TEST_F(HelpTest, HelpReopensOnTheItemLastUsed) {
    pc::test::text("f");
    pc::test::key(Esc);
    pc::test::key(Esc);
    Help();
    Start();
    EXPECT_TRUE(Run(""));
    EXPECT_EQ(pc::test::attr(36, 11), 0x0F) << "\" conversion Formats\" highlighted";
    EXPECT_EQ(pc::test::attr(34, 9), 0x3F);
}

// The format page's window is sized from the stored list.
TEST_F(HelpTest, FormatPageRectangleFollowsItsText) {
    EXPECT_TRUE(Run("f"));
    EXPECT_EQ(pc::test::ch(7, 6), 201) << "frame from column 7, row 6";
    EXPECT_EQ(pc::test::ch(72, 18), 188) << "to column 72, row 18";
    EXPECT_EQ(pc::test::attr(4, 5) >> 4, 3) << "sheet from column 4, row 5";
    EXPECT_EQ(pc::test::attr(75, 19) >> 4, 3) << "to column 75, row 19";
    EXPECT_NE(pc::test::attr(3, 5) >> 4, 3);
    EXPECT_EQ(pc::test::attr(76, 6), 0x07) << "shadow";
    EXPECT_NE(pc::test::attr(76, 5), 0x07);
    EXPECT_EQ(screen_row(7, 9, 23), "ASCII data base");
    EXPECT_EQ(pc::test::attr(9, 7), 0x3E);
    EXPECT_EQ(pc::test::ch(32, 7), '-') << "the dash on the 24th character";
    EXPECT_EQ(pc::test::attr(32, 7), 0x30);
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
    EXPECT_EQ(pc::test::attr(18, 14), 0x3E);
    EXPECT_EQ(pc::test::ch(8, 15), 26);
    EXPECT_EQ(pc::test::ch(10, 15), 27);
    EXPECT_EQ(pc::test::attr(8, 15), 0x3E) << "arrows still highlighted";
    EXPECT_EQ(pc::test::attr(10, 15), 0x3E);
    EXPECT_EQ(screen_row(15, 11, 14), " or ");
    EXPECT_EQ(pc::test::attr(12, 15), 0x30) << "\" or \" plain";
    EXPECT_EQ(pc::test::ch(15, 15), 24);
    EXPECT_EQ(pc::test::attr(15, 15), 0x3E);
    EXPECT_EQ(screen_row(15, 21, 46), "to move between the items.");
    EXPECT_EQ(pc::test::attr(21, 15), 0x30);
    // Columns of the two-column lines, and the last line above the separator.
    EXPECT_EQ(pc::test::ch(44, 7), 25);
    EXPECT_EQ(screen_row(7, 50, 69), "moves one file down.");
    EXPECT_EQ(screen_row(19, 37, 39), "Alt");
    EXPECT_EQ(pc::test::ch(6, 20), 199);
}
