// SPDX-License-Identifier: MIT
// The running line on row 24: its text and colours, its pace on the clock,
// the pass count that replays the demonstration, and that it stands still
// while a command's window is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "support/shell_fixture.h"

using namespace testing_support;

namespace {

struct shown {
    unsigned char ch, attr;
};

constexpr int Moves_per_pass = 382 - 12; // every byte but the twelve colour codes

// Moves the line n times, recording each character as it enters at column 80.
std::vector<shown> Move(int n) {
    std::vector<shown> out;
    for (int i = 0; i < n; ++i) {
        RunLine();
        out.push_back({pc::test::ch(80, 24), pc::test::attr(80, 24)});
    }
    return out;
}

class RunLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh_shell();
        pc::gettextinfo(&Information.console_at_start);
        App.running.next_char = 0;
        App.running.colour = 3;
        App.running.passes_left = 3;
        App.running.next_move_at = 0;
        App.running.move_due = 0;
    }
};

} // namespace

TEST_F(RunLineTest, TextIsThe382BytesOfHints) {
    std::string text;
    int codes = 0;
    for (unsigned char b : Running_line) {
        if (b == 8 || b == 9)
            ++codes;
        else
            text += static_cast<char>(b);
    }
    EXPECT_EQ(Running_line.size(), 382u);
    EXPECT_EQ(codes, 12);
    const std::string expected =
        "  !!! Look here \x1a\x1a\x1a" + std::string(23, ' ') +
        "This is the demo version of Bivert v1.0." + std::string(8, ' ') +
        "Press F2 to see all the information concerning this program." + std::string(23, ' ') +
        "Press F3 to enter auto-demo mode." + std::string(24, ' ') +
        "If you need a detailed description see the file  bvdemo.doc." + std::string(80, ' ');
    EXPECT_EQ(text, expected);
}

TEST_F(RunLineTest, HighlightedWordsAndTheRestInCyan) {
    const std::vector<shown> pass = Move(Moves_per_pass);
    // Split into words; each word's characters share one attribute.
    struct word {
        std::string text;
        unsigned char attr;
    };
    std::vector<word> words;
    std::string cur;
    bool mixed = false;
    unsigned char attr = 0;
    for (const shown& s : pass) {
        if (s.ch == ' ') {
            EXPECT_EQ(s.attr, palette::Running_line) << "blanks are cyan";
            if (!cur.empty())
                words.push_back({cur, mixed ? static_cast<unsigned char>(0xFF) : attr});
            cur.clear();
            mixed = false;
            continue;
        }
        if (cur.empty()) attr = s.attr;
        mixed = mixed || s.attr != attr;
        cur += static_cast<char>(s.ch);
    }
    constexpr int Bright = palette::Running_line_bright, Blinking = Bright | palette::Blink;
    const std::vector<std::pair<std::string, int>> special = {
        {"Look", Blinking}, {"here", Blinking}, {"F2", Blinking},  {"F3", Blinking},
        {"demo", Bright},   {"Bivert", Bright}, {"v1.0.", Bright}, {"bvdemo.doc.", Bright},
    };
    int specials_seen = 0;
    for (const word& w : words) {
        int want = palette::Running_line;
        for (const auto& [text, a] : special)
            if (w.text == text) want = a;
        if (want != palette::Running_line) ++specials_seen;
        EXPECT_EQ(w.attr, want) << w.text;
    }
    EXPECT_EQ(specials_seen, 8);
    EXPECT_EQ(App.running.next_char, 0) << "one pass is 370 moves";
}

TEST_F(RunLineTest, MovesLeftOneCellAtATimeOverWhateverIsThere) {
    pc::gotoxy(11, 24);
    pc::cputs("BANNER");
    Move(6);
    EXPECT_EQ(screen_row(24, 5, 10), "BANNER");
    EXPECT_EQ(screen_row(24, 75, 80), "  !!! ");
    Move(10);
    EXPECT_EQ(screen_row(24, 65, 80), "  !!! Look here ");
    EXPECT_EQ(pc::test::attr(71, 24), palette::Running_line_bright | palette::Blink);
    // The banner has been pushed out at the left.
    EXPECT_EQ(screen_row(24, 1, 64), std::string(64, ' '));
}

TEST_F(RunLineTest, MovesOnceEveryThreeTicks) {
    int moves = 0;
    int last = App.running.next_char;
    std::int32_t ticks = 0;
    while (pc::test::now_ms() < 10000) {
        ticks = pc::clock();
        LookWatch();
        TimeDispatcher();
        if (App.running.next_char != last) ++moves;
        last = App.running.next_char;
        pc::delay(1);
    }
    EXPECT_GE(ticks, 181);
    EXPECT_EQ(moves, ticks / 3 + 1);
    EXPECT_EQ(App.running.move_due, 0);
}

// Passes counted down from App.running.passes_left; the demonstration plays at the end of the
// last one and the count starts again at 3. An Esc ends the demonstration
// at its first page.
TEST_F(RunLineTest, DemonstrationReplaysAfterTheCountedPasses) {
    for (int start : {3, 4}) {
        fresh_console();
        pc::test::key(27);
        App.running.next_char = 0;
        App.running.passes_left = start;
        Move(start * Moves_per_pass - 1);
        EXPECT_EQ(pc::test::pending(), 1u) << start << ": not yet";
        EXPECT_EQ(App.running.passes_left, 1);
        Move(1);
        EXPECT_EQ(pc::test::pending(), 0u) << start << ": the pages played";
        EXPECT_EQ(App.running.passes_left, 3);
    }
}

TEST_F(RunLineTest, ACommandWindowStopsTheLine) {
    MakeScreen();
    pc::test::set_idle_limit(2000);
    pc::test::ext(pc::scan::F1, 1000); // help opens after a second of idling
    pc::test::key(27, 5000);           // and closes five seconds later
    slaveptr handler = Response();
    const int at_key = App.running.next_char;
    ASSERT_GT(at_key, 5);
    const std::string row = screen_row(24);
    handler();
    EXPECT_EQ(App.running.next_char, at_key) << "nothing moved while help was open";
    EXPECT_EQ(screen_row(24), row);
    EXPECT_GE(pc::test::now_ms(), 6000);

    // Afterwards the line goes on with its next character.
    LookWatch();
    TimeDispatcher();
    EXPECT_EQ(App.running.next_char, at_key + 1);
    EXPECT_EQ(screen_row(24, 1, 79), row.substr(1));
}
