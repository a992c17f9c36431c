// SPDX-License-Identifier: MIT
#include <cstring>
#include <string>
#include <vector>

#include "screen_fixture.h"

using namespace screen_test;
using pc::scan::Del;
using pc::scan::Down;
using pc::scan::End;
using pc::scan::F1;
using pc::scan::Home;
using pc::scan::Left;
using pc::scan::Right;
using pc::scan::Up;

namespace {

constexpr int Backspace = 8, Tab = 9;
constexpr int Field_x = 5, Field_y = 3; // window-relative, in window (11, 4)-(70, 10)

// Offers `text` the way the callers do: written at the field, the cursor
// put back at its start; then edits it with `max`.
int EditOffered(char* text, int max) {
    pc::window(11, 4, 70, 10);
    pc::textattr(0x1F);
    pc::gotoxy(Field_x, Field_y);
    pc::cputs(text);
    pc::gotoxy(Field_x, Field_y);
    return Edit(text, max);
}

struct edit_case {
    const char* what;
    const char* offered;
    int max;
    std::vector<int> keys;
    const char* result;
    int returned, bells, cursor; // cursor: offset from the field's start at the end
};

class EditorTest : public ScreenTest {};

} // namespace

TEST_F(EditorTest, KeyScripts) {
    const edit_case cases[] = {
        {"Enter first keeps the text", "OLD.TXT", 8, {Enter}, "OLD.TXT", 1, 0, 0},
        {"typing first replaces", "OLD.TXT", 8, {'n', 'e', 'w', Enter}, "new", 1, 0, 3},
        {"Right first, then insert", "OLD.TXT", 8, {Ext + Right, 'x', Enter}, "OxLD.TXT", 1, 0, 2},
        {"Home first, then insert", "OLD.TXT", 8, {Ext + Home, 'x', Enter}, "xOLD.TXT", 1, 0, 1},
        {"End first, then append", "OLD", 8, {Ext + End, 'x', 'y', Enter}, "OLDxy", 1, 0, 5},
        {"Left first, then insert", "OLD", 8, {Ext + Left, 'x', Enter}, "xOLD", 1, 0, 1},
        {"Del first removes, then insert", "OLD", 8, {Ext + Del, 'x', Enter}, "xLD", 1, 0, 1},
        {"Backspace first beeps, then insert", "OLD", 8, {Backspace, 'x', Enter}, "xOLD", 1, 1, 1},
        {"full text: typing first beeps", "ABCDEFGH", 8, {'x', Enter}, "ABCDEFGH", 1, 1, 0},
        {"typing stops at max", "", 4, {'a', 'b', 'c', 'd', 'e', 'f', Enter}, "abcd", 1, 2, 4},
        {"Del at the end beeps", "OLD", 8, {Ext + End, Ext + Del, Enter}, "OLD", 1, 1, 3},
        {"Backspace removes before the cursor",
         "OLD.TXT",
         8,
         {Ext + End, Backspace, Backspace, Ext + Left, Backspace, Enter},
         "OLDT",
         1,
         0,
         3},
        {"Del in the middle",
         "OLD.TXT",
         8,
         {Ext + Right, Ext + Del, Ext + Del, Enter},
         "O.TXT",
         1,
         0,
         1},
        {"blank, Tab and control keys beep",
         "OLD",
         8,
         {' ', Tab, 1, 127, 200, Enter},
         "OLD",
         1,
         5,
         0},
        {"a beep ends the replace chance", "OLD", 8, {' ', 'x', Enter}, "xOLD", 1, 1, 1},
        {"other extended keys ignored",
         "OLD",
         8,
         {Ext + F1, Ext + Up, Ext + Down, 'x', Enter},
         "xOLD",
         1,
         0,
         1},
        {"cursor stays within the text",
         "AB",
         8,
         {Ext + Left, Ext + Right, Ext + Right, Ext + Right, 'x', Enter},
         "ABx",
         1,
         0,
         3},
        {"Esc keeps what was typed", "*.*", 13, {'*', '.', 'A', 'W', 'P', Esc}, "*.AWP", 0, 0, 5},
        {"Esc first", "*.*", 13, {Esc}, "*.*", 0, 0, 0},
    };
    for (const edit_case& c : cases) {
        SetUp();
        for (int k : c.keys)
            Feed({k});
        char line[Path_len] = {};
        std::strcpy(line, c.offered);
        EXPECT_EQ(EditOffered(line, c.max), c.returned) << c.what;
        EXPECT_STREQ(line, c.result) << c.what;
        EXPECT_EQ(pc::test::bells(), c.bells) << c.what;
        EXPECT_EQ(pc::test::pending(), 0u) << c.what;
        EXPECT_EQ(pc::wherex(), Field_x + c.cursor) << c.what;
        // The field shows the text and nothing after it.
        const int x0 = 10 + Field_x, y0 = 3 + Field_y;
        std::string shown = c.result;
        shown.resize(std::max<std::size_t>(std::strlen(c.offered), c.max) + 1, ' ');
        EXPECT_EQ(pc::test::row(y0, x0, x0 + static_cast<int>(shown.size()) - 1), shown) << c.what;
        EXPECT_EQ(pc::test::attr(x0, y0), 0x1F) << c.what;
    }
}

TEST_F(EditorTest, DrawsNothingBeforeTheFirstKey) {
    char line[14] = "OLD";
    pc::window(11, 4, 70, 10);
    pc::gotoxy(Field_x, Field_y);
    const std::string before = Snapshot();
    EXPECT_THROW(Edit(line, 13), pc::test::script_exhausted);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(EditorTest, EveryByteAndExtendedCodeStaysInBounds) {
    for (int b = 1; b < 256; ++b)
        if (b != Enter && b != Esc) Feed({b});
    for (int s = 0; s < 256; ++s)
        Feed({Ext + s});
    Feed({Enter});
    struct {
        char line[14];
        char guard[8];
    } buffer;
    std::memset(&buffer, 0x55, sizeof buffer);
    std::strcpy(buffer.line, "*.*");
    EXPECT_EQ(EditOffered(buffer.line, 13), 1);
    const std::size_t len = strnlen(buffer.line, sizeof buffer.line);
    ASSERT_LE(len, 13u);
    for (std::size_t i = 0; i < len; ++i) {
        EXPECT_GE(static_cast<unsigned char>(buffer.line[i]), 0x21) << i;
        EXPECT_LE(static_cast<unsigned char>(buffer.line[i]), 0x7E) << i;
    }
    for (char g : buffer.guard)
        EXPECT_EQ(g, 0x55);
    EXPECT_EQ(pc::test::pending(), 0u);
}
