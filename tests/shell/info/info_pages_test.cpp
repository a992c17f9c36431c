// SPDX-License-Identifier: MIT
// The information index (F2), the slide shows and their stopping rules,
// the typing of a page on the virtual clock, and the greeting's banner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info/info.h"
#include "support/shell_fixture.h"

using namespace testing_support;

namespace {

constexpr int Esc = 27;

// Where `text` stands on the screen: {column, row}, or {0, 0}.
std::pair<int, int> Find(const std::string& text) {
    for (int y = 1; y <= 25; ++y) {
        const std::size_t at = pc::test::row(y).find(text);
        if (at != std::string::npos) return {static_cast<int>(at) + 1, y};
    }
    return {0, 0};
}

// Start times of the clicks: the first of each character's five tones.
std::vector<std::int64_t> Clicks() {
    std::vector<std::int64_t> out;
    const auto& log = pc::test::sounds();
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].hertz == 8000 || log[i].hertz == 12000) out.push_back(log[i].at_ms);
    return out;
}

// The pages of a typed slide show, as {first click, last click} of each,
// told apart by the pause of a page waiting at " Continue... ".
std::vector<std::pair<std::int64_t, std::int64_t>> TypedPages() {
    std::vector<std::pair<std::int64_t, std::int64_t>> pages;
    for (std::int64_t t : Clicks()) {
        if (pages.empty() || t - pages.back().second > 2000)
            pages.push_back({t, t});
        else
            pages.back().second = t;
    }
    return pages;
}

class InfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh_shell();
        Start();
    }

    static void Start() {
        fresh_console();
        pc::gettextinfo(&Information.console_at_start);
        MakeScreen();
        pc::window(Pane_left[1], 2, Pane_right[1], 23);
        pc::test::set_idle_limit(3'600'000);
    }

    // Runs F2 with `keys`; true when it still waited when they ran out.
    static bool RunInfo(const std::vector<int>& keys) {
        for (int key : keys) {
            if (key < 0)
                pc::test::ext(-key);
            else
                pc::test::key(key);
        }
        try {
            Info();
        } catch (const pc::test::script_exhausted&) {
            return true;
        }
        return false;
    }
};

} // namespace

TEST_F(InfoTest, IndexItemsOpenTheirPages) {
    constexpr int H = -pc::scan::Home, D = -pc::scan::Down;
    struct row {
        std::vector<int> keys;
        const char* title;
        int attr; // of the title: the page's colours
    };
    const std::vector<row> rows = {
        {{'v'}, " Vantor group ", 0x02},
        {{'b'}, " Bivert ", 0x30},
        {{'f'}, " Formats ", 0x30}, // the product's, first of the three F items
        {{'e'}, " Extra ", 0x30},
        {{'c'}, " Control ", 0x30},
        {{'t'}, " This demo ", 0x30},
        {{'z'}, " General Info ", 0x03},
        {{H, D, D, D, D, D, D, D, 13}, " Formats ", 0x03},
        {{H, D, D, D, D, D, D, D, D, 13}, " Features ", 0x03},
        {{H, D, D, D, D, D, D, D, D, D, 13}, " Compare ", 0x03},
        {{'g'}, " Germany ", 0x5F},
        {{'u'}, " USA ", 0x5F},
    };
    for (const row& r : rows) {
        Start();
        ASSERT_TRUE(RunInfo(r.keys)) << r.title;
        const auto [x, y] = Find(r.title);
        ASSERT_GT(x, 0) << r.title;
        EXPECT_EQ(pc::test::attr(x, y), r.attr) << r.title;
        EXPECT_EQ(Find(" Information index ").first, 0) << r.title << ": the index is gone";
        EXPECT_TRUE(on_screen(" Continue... ")) << r.title << ": shown at once";
    }
    EXPECT_TRUE(pc::test::sounds().empty()) << "pages from the index are never typed";

    Start();
    EXPECT_FALSE(RunInfo({'q'}));
    Start();
    EXPECT_FALSE(RunInfo({Esc}));
}

TEST_F(InfoTest, IndexDrawsTheTreeAndKeepsItsItem) {
    const std::string before = screen_snapshot();
    pc::test::key('e');
    pc::test::key(' ', 5000); // leaves the page once it is written
    try {
        Info();
    } catch (const pc::test::script_exhausted&) {}
    EXPECT_EQ(Find(" Information index "), std::make_pair(31, 4));
    EXPECT_EQ(pc::test::attr(48, 9), palette::Pulldown_highlight) << "back on \" Extra\"";
    EXPECT_EQ(pc::test::ch(25, 7), 195);
    EXPECT_EQ(pc::test::ch(25, 10), 179);
    EXPECT_EQ(pc::test::ch(25, 12), 192);
    EXPECT_EQ(pc::test::ch(37, 11), 192);
    EXPECT_EQ(pc::test::ch(37, 14), 195);
    EXPECT_EQ(pc::test::ch(46, 15), 196);
    EXPECT_EQ(pc::test::attr(25, 7), palette::Pulldown) << "tree white on cyan";
    EXPECT_EQ(screen_row(15, 47, 51), " !!! ");

    Start();
    pc::test::key(Esc);
    const std::string fresh = screen_snapshot();
    Info();
    EXPECT_EQ(screen_snapshot(), fresh) << "the index leaves no trace";
}

TEST_F(InfoTest, GermanyFromTheIndexIsTheF4Page) {
    ASSERT_TRUE(RunInfo({'g'}));
    const std::string from_index = screen_snapshot();
    Start();
    try {
        Germanv();
    } catch (const pc::test::script_exhausted&) {}
    EXPECT_EQ(screen_snapshot(), from_index);
    EXPECT_TRUE(on_screen("Here it will say"));
    Start();
    try {
        USAv();
    } catch (const pc::test::script_exhausted&) {}
    EXPECT_TRUE(on_screen(" about USA.... "));
    EXPECT_TRUE(pc::test::sounds().empty());
}

// A typed page: a click of five rising tones for every printable
// character, 50 ms after each character, and a page that turns by itself
// about five seconds after its text is complete.
TEST_F(InfoTest, TypingModeTimesEveryCharacter) {
    EXPECT_EQ(German(1), 0);
    const auto& log = pc::test::sounds();
    ASSERT_GE(log.size(), 10u);
    const unsigned pitch[5] = {8000, 8800, 9600, 10400, 11200};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(log[2 * i].hertz, pitch[i]);
        EXPECT_EQ(log[2 * i + 1].hertz, 0u);
        EXPECT_EQ(log[2 * i + 1].at_ms - log[2 * i].at_ms, 2);
        if (i > 0) {
            EXPECT_EQ(log[2 * i].at_ms - log[2 * i - 1].at_ms, 1);
        }
    }
    const std::vector<std::int64_t> clicks = Clicks();
    // "Here it will say" is typed without pause between its letters...
    ASSERT_GE(clicks.size(), 4u);
    EXPECT_GE(clicks[1] - clicks[0], 65);
    EXPECT_LE(clicks[1] - clicks[0], 66);
    // ...and a blank costs its 50 ms without a click: "Here" then " it".
    EXPECT_GE(clicks[4] - clicks[3], 115);
    EXPECT_LE(clicks[4] - clicks[3], 117);
    const std::int64_t after_text = pc::test::now_ms() - clicks.back();
    EXPECT_GE(after_text, 5000 + 65);
    EXPECT_LE(after_text, 5600 + 65);
    EXPECT_FALSE(on_screen(" Germany ")) << "the page closed";
}

TEST_F(InfoTest, HighlightedCharactersClickHigher) {
    EXPECT_EQ(WhoAmI(1), 0);
    int normal = 0, high = 0;
    for (const auto& t : pc::test::sounds()) {
        if (t.hertz == 0) continue;
        const bool is_normal = t.hertz >= 8000 && t.hertz <= 11200 && (t.hertz - 8000) % 800 == 0;
        const bool is_high = t.hertz >= 12000 && t.hertz <= 16800 && (t.hertz - 12000) % 1200 == 0;
        EXPECT_TRUE(is_normal || is_high) << t.hertz;
        normal += is_normal;
        high += is_high;
    }
    EXPECT_GT(normal, 0);
    EXPECT_GT(high, 0);
}

TEST_F(InfoTest, EscWhileTypingEndsTheShowButAtContinueOnlyTurnsThePage) {
    ASSERT_EQ(WhoAmI(1), 0);
    const auto pages = TypedPages();
    ASSERT_EQ(pages.size(), 5u);
    const std::size_t all_clicks = Clicks().size();
    const std::int64_t full_run = pc::test::now_ms();

    // Esc half-way through the third page's typing: nothing more is shown.
    Start();
    const std::int64_t third = (pages[2].first + pages[2].second) / 2;
    pc::test::key(Esc, static_cast<unsigned>(third));
    EXPECT_EQ(WhoAmI(1), 1);
    EXPECT_LT(pc::test::now_ms(), third + 200);
    EXPECT_LT(Clicks().back(), third + 100);
    EXPECT_EQ(TypedPages().size(), 3u);

    // Esc while the first page waits at " Continue... ": the next page comes
    // at once and the show runs to its end.
    Start();
    const std::int64_t waiting = pages[0].second + 1000;
    pc::test::key(Esc, static_cast<unsigned>(waiting));
    EXPECT_EQ(WhoAmI(1), 0);
    EXPECT_EQ(Clicks().size(), all_clicks);
    EXPECT_LT(pc::test::now_ms(), full_run - 3000) << "the first page turned early";

    // Any other key while typing is swallowed: the page still waits its time.
    Start();
    pc::test::key('x', static_cast<unsigned>((pages[0].first + pages[0].second) / 2));
    EXPECT_EQ(WhoAmI(1), 0);
    EXPECT_NEAR(TypedPages()[1].first, pages[1].first, 2);
}

TEST_F(InfoTest, DemonstrationChainsFourteenPages) {
    ASSERT_EQ(Advertisement(), 0);
    const auto pages = TypedPages();
    ASSERT_EQ(pages.size(), 14u);

    // Esc in the third product page (the chain's fourth) ends it all.
    Start();
    const std::int64_t at = (pages[3].first + pages[3].second) / 2;
    pc::test::key(Esc, static_cast<unsigned>(at));
    EXPECT_EQ(Advertisement(), 1);
    EXPECT_EQ(TypedPages().size(), 4u);
    EXPECT_LT(pc::test::now_ms(), at + 200);
}

TEST_F(InfoTest, BannerScrollsInFromTheRightInTwentyOneSteps) {
    pc::gotoxy(1, 24);
    pc::textattr(0x4E);
    for (int x = 1; x <= 80; ++x)
        pc::putch('X');
    pc::window(1, 1, 80, 25);
    pc::textattr(0x07);
    const std::int64_t start = pc::test::now_ms();
    ScrollBanner();
    EXPECT_EQ(pc::test::now_ms() - start, 21 * 20);
    EXPECT_EQ(screen_row(24), std::string(Banner) + std::string(47, ' '));
    for (int x = 1; x <= 80; ++x)
        EXPECT_EQ(pc::test::attr(x, 24), 0x07) << x;
    EXPECT_EQ(std::string(Banner).size(), 33u);
    EXPECT_EQ(std::string(Banner).substr(29), "    ");
}

TEST_F(InfoTest, EscDuringTheGreetingSkipsToTheBanner) {
    pc::test::key(Esc, 200);
    Greet();
    EXPECT_LT(pc::test::now_ms(), 200 + 100 + 21 * 20);
    EXPECT_EQ(screen_row(24, 1, 33), Banner);
    EXPECT_EQ(pc::test::attr(1, 24), Information.console_at_start.attribute);
    EXPECT_FALSE(on_screen(" Hello ! "));
    // The panel window is back for the rest of start-up.
    pc::text_info now;
    pc::gettextinfo(&now);
    EXPECT_EQ(now.winleft, Pane_left[1]);
    EXPECT_EQ(now.winright, Pane_right[1]);
}
