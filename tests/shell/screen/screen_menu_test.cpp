// SPDX-License-Identifier: MIT
#include <vector>

#include "screen_fixture.h"

using namespace screen_test;
using pc::scan::Down;
using pc::scan::End;
using pc::scan::F1;
using pc::scan::Home;
using pc::scan::Left;
using pc::scan::PgDn;
using pc::scan::PgUp;
using pc::scan::Right;
using pc::scan::Up;

namespace {

const char* const Four_items[4] = {" Open", " Save", " sAve as", " !!!"};
constexpr std::int16_t Four_line[4] = {5, 5, 5, 5};
constexpr std::int16_t Four_start[4] = {10, 20, 30, 40};
constexpr std::int16_t Four_end[4] = {17, 27, 37, 47};

menu_info FourItems(int type, int current = 0) {
    return menu_info{4,          static_cast<std::int16_t>(current),
                     Four_items, Four_line,
                     Four_start, Four_end,
                     1,          7,
                     14,         3,
                     0,          static_cast<std::int16_t>(type)};
}

struct menu_case {
    const char* what;
    int type, enhor, current;
    std::vector<int> keys;
    int result, current_after;
};

class MenuTest : public ScreenTest {};

} // namespace

TEST_F(MenuTest, KeysAndResults) {
    const menu_case cases[] = {
        {"Enter takes the current item", 0, 0, 2, {Enter}, 2, 2},
        {"previous wraps to the last", 0, 0, 0, {Ext + Left, Enter}, 3, 3},
        {"next wraps to the first", 0, 0, 3, {Ext + Right, Enter}, 0, 0},
        {"End and Home", 0, 0, 1, {Ext + End, Enter}, 3, 3},
        {"Home", 0, 0, 2, {Ext + Home, Enter}, 0, 0},
        {"vertical keys do nothing across",
         0,
         0,
         1,
         {Ext + Down, Ext + Up, Ext + PgDn, Ext + PgUp, Enter},
         1,
         1},
        {"Left moves across even with enhor", 0, 1, 1, {Ext + Left, Enter}, 0, 0},
        {"hot letter, lower case", 0, 0, 0, {'s'}, 1, 1},
        {"hot letter after lower-case ones", 0, 0, 0, {'a'}, 2, 2},
        {"unknown letters and keys ignored", 0, 0, 0, {'x', '!', ' ', Ext + F1, Enter}, 0, 0},
        {"Esc keeps the current item", 0, 0, 0, {Ext + Right, Esc}, -1, 1},
        {"down and up step in columns", 1, 0, 0, {Ext + Down, Ext + Down, Ext + Up, Enter}, 1, 1},
        {"up wraps in columns", 1, 0, 0, {Ext + Up, Enter}, 3, 3},
        {"PgDn and PgUp", 1, 0, 1, {Ext + PgDn, Enter}, 3, 3},
        {"PgUp", 1, 0, 3, {Ext + PgUp, Enter}, 0, 0},
        {"Home and End do nothing in columns", 1, 0, 1, {Ext + Home, Ext + End, Enter}, 1, 1},
        {"Left and Right ignored without enhor", 1, 0, 1, {Ext + Left, Ext + Right, Enter}, 1, 1},
        {"Left hands back -2", 1, 1, 0, {Ext + Down, Ext + Left}, -2, 1},
        {"Right hands back -3", 1, 1, 2, {Ext + Right}, -3, 2},
        {"both: Up steps back", -1, 0, 0, {Ext + Up, Enter}, 3, 3},
        {"both: Left steps back", -1, 1, 1, {Ext + Left, Enter}, 0, 0},
        {"both: Down and Right forward", -1, 0, 0, {Ext + Down, Ext + Right, Enter}, 2, 2},
        {"both: PgDn last, Home first", -1, 0, 1, {Ext + PgDn, Ext + Home, Ext + End, Enter}, 3, 3},
        {"both: PgUp first", -1, 0, 3, {Ext + PgUp, Enter}, 0, 0},
    };
    for (const menu_case& c : cases) {
        SetUp();
        for (int k : c.keys)
            Feed({k});
        menu_info m = FourItems(c.type, c.current);
        EXPECT_EQ(ServeMenu(&m, c.enhor), c.result) << c.what;
        EXPECT_EQ(m.current, c.current_after) << c.what;
        EXPECT_EQ(pc::test::pending(), 0u) << c.what;
        // The item returned on stays highlighted; the others are normal.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pc::test::attr(Four_start[i] + 4, 5), i == c.current_after ? 0x30 : 0x17)
                << c.what << ", item " << i;
    }
}

TEST_F(MenuTest, FirstOfDuplicateHotLettersWins) {
    const char* const items[3] = {" Formats", " Formats", " Features"};
    constexpr std::int16_t line[3] = {3, 4, 5}, start[3] = {2, 2, 2}, end[3] = {12, 12, 12};
    menu_info m{3, 2, items, line, start, end, 1, 7, 14, 3, 0, -1};
    Feed({'f'});
    EXPECT_EQ(ServeMenu(&m, 0), 0);
    EXPECT_EQ(m.current, 0);
    EXPECT_EQ(pc::test::attr(2, 3), 0x30);
    EXPECT_EQ(pc::test::attr(3, 5), 0x1E); // normal item's hot letter
}

TEST_F(MenuTest, OneItemMenu) {
    const char* const items[1] = {" Ok "};
    constexpr std::int16_t line[1] = {10}, start[1] = {38}, end[1] = {41};
    menu_info m{1, 0, items, line, start, end, 4, 15, 0, 15, 0, 0};
    Feed({Ext + Right, Ext + Left, Ext + End, Ext + Home, Enter, 'o'});
    EXPECT_EQ(ServeMenu(&m, 0), 0);
    EXPECT_EQ(ServeMenu(&m, 0), 0);
    EXPECT_EQ(m.current, 0);
    EXPECT_EQ(pc::test::row(10, 38, 41), " Ok ");
    EXPECT_EQ(pc::test::attr(39, 10), 0x70);
}

TEST_F(MenuTest, ItemsArePaddedCutAndColoured) {
    // Cells: "ab" padded to five; a long text cut, its hidden capital not hot.
    EXPECT_EQ(PrintNormal(2, 10, 14, "ab", 1, 7, 14), 0);
    EXPECT_EQ(pc::test::row(2, 10, 15), "ab    ");
    for (int x = 10; x <= 14; ++x)
        EXPECT_EQ(pc::test::attr(x, 2), 0x17) << x;
    EXPECT_EQ(pc::test::attr(15, 2), 0x07); // outside the item
    EXPECT_EQ(PrintNormal(3, 1, 4, "abcdEFG", 1, 7, 14), 0);
    EXPECT_EQ(pc::test::row(3, 1, 5), "abcd ");

    // The hot letter: first capital, after lower-case letters; background 15
    // counts as light grey.
    EXPECT_EQ(PrintNormal(4, 1, 16, " mAke directory", 15, 0, 4), 'A');
    EXPECT_EQ(pc::test::attr(3, 4), 0x74);
    EXPECT_EQ(pc::test::attr(2, 4), 0x70);
    EXPECT_EQ(pc::test::attr(4, 4), 0x70);
    EXPECT_EQ(PrintNormal(5, 1, 4, " !!!", 1, 7, 14), 0);

    // Highlighting changes attributes only, hot letter included.
    PrintHilighted(4, 1, 16, 3, 15);
    EXPECT_EQ(pc::test::row(4, 1, 16), " mAke directory ");
    for (int x = 1; x <= 16; ++x)
        EXPECT_EQ(pc::test::attr(x, 4), 0x3F) << x;
}

TEST_F(MenuTest, RestoresWindowAndAttributeExceptWhenHandingBack) {
    pc::window(5, 5, 30, 12);
    pc::textattr(0x4F);
    menu_info m = FourItems(1);
    Feed({Esc});
    EXPECT_EQ(ServeMenu(&m, 1), -1);
    pc::text_info info;
    pc::gettextinfo(&info);
    EXPECT_EQ(info.winleft, 5);
    EXPECT_EQ(info.winbottom, 12);
    EXPECT_EQ(info.attribute, 0x4F);

    Feed({Ext + Left});
    EXPECT_EQ(ServeMenu(&m, 1), -2);
    pc::gettextinfo(&info);
    EXPECT_EQ(info.winleft, 1);
    EXPECT_EQ(info.winbottom, 25);
}
