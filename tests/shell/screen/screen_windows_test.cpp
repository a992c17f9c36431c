// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "screen_fixture.h"

using namespace screen_test;
using pc::scan::F1;
using pc::scan::Left;
using pc::scan::Right;

namespace {

class WindowsTest : public ScreenTest {};

pc::text_info Info() {
    pc::text_info info;
    pc::gettextinfo(&info);
    return info;
}

// The tones started, without the silences between them.
std::vector<unsigned> Pitches() {
    std::vector<unsigned> hertz;
    for (const pc::test::tone& t : pc::test::sounds())
        if (t.hertz != 0) hertz.push_back(t.hertz);
    return hertz;
}

} // namespace

TEST(MessageGeometry, LinesWidthAndWindow) {
    struct {
        const char* message;
        message_geometry want;
    } cases[] = {
        {"a\nbb", {2, 2, 34, 9, 46, 15}},   // the first line counts one more
        {"a\nbb\n", {3, 2, 34, 9, 46, 16}}, // a final line feed adds an empty line
        {"hello", {1, 6, 32, 10, 48, 15}},
        {"\bwarm\b\nx", {2, 7, 31, 9, 48, 15}}, // toggle bytes count too
    };
    for (const auto& c : cases) {
        const message_geometry g = MessageGeometry(c.message);
        EXPECT_EQ(g.lines, c.want.lines) << c.message;
        EXPECT_EQ(g.width, c.want.width) << c.message;
        EXPECT_EQ(g.left, c.want.left) << c.message;
        EXPECT_EQ(g.top, c.want.top) << c.message;
        EXPECT_EQ(g.right, c.want.right) << c.message;
        EXPECT_EQ(g.bottom, c.want.bottom) << c.message;
    }
}

TEST_F(WindowsTest, PutCenterTextCentresOrWritesNothing) {
    struct {
        const char* text;
        const char* shown; // columns 2..10 of the window, or null: untouched
    } cases[] = {
        {"abc", "   abc   "},      {"ab", "   ab    "},
        {"abcdefgh", "abcdefgh "}, {"abcdefghi", nullptr}, // as wide as the field
        {"abcdefghijk", nullptr},
    };
    for (const auto& c : cases) {
        SetUp();
        Scribble();
        const std::string before = Snapshot();
        pc::window(10, 5, 20, 10); // field width 9
        PutCenterText(2, c.text);
        if (c.shown)
            EXPECT_EQ(pc::test::row(6, 11, 19), c.shown) << c.text;
        else
            EXPECT_EQ(Snapshot(), before) << c.text;
    }
}

TEST_F(WindowsTest, PrintCenterTextTypesWithClicksAndPauses) {
    pc::window(10, 5, 60, 10);
    pc::textattr(0x10);
    EXPECT_EQ(PrintCenterText(2, "a\bb\b c", 15, 14, 1), 0);
    EXPECT_EQ(pc::test::row(6, 12, 15), "ab c");
    EXPECT_EQ(pc::test::attr(12, 6), 0x1F);
    EXPECT_EQ(pc::test::attr(13, 6), 0x1E);
    EXPECT_EQ(pc::test::attr(15, 6), 0x1F);

    const std::vector<unsigned> normal = {8000, 8800, 9600, 10400, 11200};
    const std::vector<unsigned> high = {12000, 13200, 14400, 15600, 16800};
    std::vector<unsigned> want = normal;
    want.insert(want.end(), high.begin(), high.end());
    want.insert(want.end(), normal.begin(), normal.end());
    EXPECT_EQ(Pitches(), want);
    // Each tone lasts 2 ms and is followed by 1 ms of silence.
    const auto& log = pc::test::sounds();
    ASSERT_EQ(log.size(), 30u);
    for (std::size_t i = 0; i + 1 < 10; i += 2) {
        EXPECT_EQ(log[i + 1].hertz, 0u);
        EXPECT_EQ(log[i + 1].at_ms - log[i].at_ms, 2);
    }
    EXPECT_EQ(log[2].at_ms - log[0].at_ms, 3);
    // Six bytes of 50 ms each, three clicks of 15 ms.
    EXPECT_GE(pc::test::now_ms(), 345);
    EXPECT_LE(pc::test::now_ms(), 360);
}

TEST_F(WindowsTest, PrintCenterTextPlainAndTooWide) {
    Scribble();
    pc::window(10, 5, 60, 10); // 51 wide
    const std::string wide(51, 'w');
    const std::string before = Snapshot();
    EXPECT_EQ(PrintCenterText(1, wide.c_str(), 15, 14, 0), 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(PrintCenterText(1, "quick", 15, 14, 0), 0);
    EXPECT_EQ(pc::test::row(5, 12, 16), "quick");
    EXPECT_TRUE(pc::test::sounds().empty());
    EXPECT_LE(pc::test::now_ms(), 10);
}

TEST_F(WindowsTest, EscStopsTypingOtherKeysAreSwallowed) {
    pc::window(10, 5, 60, 10);
    pc::test::key('x', 30);
    pc::test::key(Esc, 100);
    EXPECT_EQ(PrintCenterText(1, "Hello world", 15, 14, 1), 1);
    EXPECT_EQ(pc::test::pending(), 0u);
    // About 66 ms a byte: the Esc, due at about 165 ms, is seen after the third.
    EXPECT_EQ(pc::test::row(5, 12, 14), "Hel");
    EXPECT_EQ(pc::test::ch(15, 5), ' ');
    EXPECT_EQ(pc::test::sounds().back().hertz, 0u); // the speaker is off
}

TEST_F(WindowsTest, SayAlasDrawsNoticeAndPutsScreenBack) {
    Scribble();
    pc::window(41, 2, 80, 23);
    pc::textattr(palette::Panel);
    const std::string before = Snapshot();
    EXPECT_THROW(SayAlas(" Error ", "File \"X\" not found", palette::Notice_bg, palette::Notice_fg),
                 pc::test::script_exhausted);
    // Sheet (25, 10)-(54, 15), frame (28, 11)-(51, 14), text window (29, 12)-(50, 13).
    EXPECT_EQ(pc::test::ch(28, 11), 201);
    EXPECT_EQ(pc::test::ch(51, 14), 188);
    EXPECT_EQ(pc::test::attr(28, 11), palette::Notice);
    EXPECT_EQ(pc::test::row(11, 37, 43), " Error ");
    EXPECT_EQ(pc::test::row(12, 30, 49), " File \"X\" not found ");
    EXPECT_EQ(pc::test::row(13, 38, 41), " Ok ");
    for (int x = 38; x <= 41; ++x)
        EXPECT_EQ(pc::test::attr(x, 13), palette::Notice_ok_highlight) << x;
    EXPECT_EQ(pc::test::attr(55, 11), palette::Shadow); // shadow
    EXPECT_EQ(pc::test::attr(56, 15), palette::Shadow);
    EXPECT_EQ(pc::test::attr(27, 16), palette::Shadow);

    SetUp();
    Scribble();
    pc::window(41, 2, 80, 23);
    pc::textattr(palette::Panel);
    Feed({'o'});
    SayAlas(" Error ", "File \"X\" not found", palette::Notice_bg, palette::Notice_fg);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Info().winleft, 41);
    EXPECT_EQ(Info().winbottom, 23);
    EXPECT_EQ(Info().attribute, palette::Panel);
}

TEST_F(WindowsTest, AdvShowsContinueAndWaitsForAKey) {
    const char* page = "\bBivert\b converts your \bApple files\nand more";
    // W 36, 2 lines: sheet (17, 9)-(63, 15); text window (21, 11)-(59, 13).
    EXPECT_THROW(Adv(" Info ", page, 1, 15, 14, 0), pc::test::script_exhausted);
    EXPECT_EQ(pc::test::row(11, 23, 38), "Bivert converts ");
    EXPECT_EQ(pc::test::attr(23, 11), 0x1E);
    EXPECT_EQ(pc::test::attr(28, 11), 0x1E);
    EXPECT_EQ(pc::test::attr(30, 11), 0x1F);
    EXPECT_EQ(pc::test::row(12, 23, 30), "and more");
    EXPECT_EQ(pc::test::attr(23, 12), 0x1F); // the toggle state ends with its line
    EXPECT_EQ(pc::test::attr(45, 11), 0x1E); // "Apple", highlighted to the line's end
    EXPECT_EQ(pc::test::row(13, 34, 48), "  Continue...  ");
    EXPECT_EQ(pc::test::attr(35, 13), palette::Continue_prompt);

    SetUp();
    Scribble();
    const std::string before = Snapshot();
    pc::test::ext(F1, 100);
    EXPECT_EQ(Adv(" Info ", page, 1, 15, 14, 0), 0);
    EXPECT_EQ(pc::test::pending(), 0u);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(WindowsTest, TypedAdvClosesByItselfOrOnAKey) {
    const char* page = "Good bye";
    // Nothing pressed: about five seconds after the text is typed.
    EXPECT_EQ(Adv(" Good bye ", page, 4, 15, 14, 1), 0);
    EXPECT_GE(pc::test::now_ms(), 400 + 5000);
    EXPECT_LE(pc::test::now_ms(), 400 + 6000);
    EXPECT_FALSE(Pitches().empty());

    // A function key closes it at once and leaves nothing behind.
    SetUp();
    pc::test::ext(F1, 2000);
    EXPECT_EQ(Adv(" Good bye ", page, 4, 15, 14, 1), 0);
    EXPECT_EQ(pc::test::pending(), 0u);
    EXPECT_LE(pc::test::now_ms(), 2020);

    // A key while typing is swallowed and does not close the page.
    SetUp();
    pc::test::key('x', 100);
    EXPECT_EQ(Adv(" Good bye ", page, 4, 15, 14, 1), 0);
    EXPECT_EQ(pc::test::pending(), 0u);
    EXPECT_GE(pc::test::now_ms(), 5000);
}

TEST_F(WindowsTest, EscWhileTypingClosesAdvAtOnce) {
    Scribble();
    const std::string before = Snapshot();
    pc::test::key(Esc, 200);
    EXPECT_EQ(Adv(" Good bye ", "Good bye\nand thanks", 4, 15, 14, 1), 1);
    EXPECT_LE(pc::test::now_ms(), 300);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(WindowsTest, QuitWindowLooks) {
    Scribble();
    EXPECT_THROW(QuitAcknoledgement(), pc::test::script_exhausted);
    EXPECT_EQ(pc::test::attr(14, 6), palette::Dialog);
    EXPECT_EQ(pc::test::attr(65, 11), palette::Dialog);
    EXPECT_EQ(pc::test::ch(17, 7), 201);
    EXPECT_EQ(pc::test::ch(62, 10), 188);
    EXPECT_EQ(pc::test::row(7, 29, 45), " The Bivert  1.0 ");
    EXPECT_EQ(pc::test::row(8, 19, 50), "Do you want to quit the Bivert ?");
    EXPECT_EQ(pc::test::row(9, 34, 43), " Yes   No ");
    EXPECT_EQ(pc::test::attr(35, 9), palette::Button_highlight); // " Yes" highlighted first
    EXPECT_EQ(pc::test::attr(41, 9), palette::Dialog);
    EXPECT_EQ(pc::test::attr(66, 7), palette::Shadow); // shadow
    EXPECT_EQ(pc::test::attr(16, 12), palette::Shadow);
    EXPECT_NE(pc::test::attr(15, 12), 7);
}

TEST_F(WindowsTest, QuitAnswers) {
    const struct {
        std::vector<int> keys;
        int answer;
    } cases[] = {
        {{Enter}, 1},
        {{'y'}, 1},
        {{'Y'}, 1},
        {{Ext + Right, Ext + Left, Enter}, 1},
        {{Ext + Right, Enter}, 0},
        {{Ext + Left, Enter}, 0}, // wraps to " No "
        {{'n'}, 0},
        {{Esc}, 0},
        {{Ext + Right, Esc}, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        Scribble();
        pc::window(1, 2, 40, 23);
        pc::textattr(palette::Panel);
        const std::string before = Snapshot();
        for (int k : c.keys)
            Feed({k});
        EXPECT_EQ(QuitAcknoledgement(), c.answer) << c.keys.size() << " keys, first " << c.keys[0];
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Info().winright, 40);
        EXPECT_EQ(Info().attribute, palette::Panel);
    }
}
