// SPDX-License-Identifier: MIT
// The information index (F2): the pages drawn as a tree under the maker,
// the product and the Zelkor Disk, with the country pages apart below it.
#include "info/info.h"

namespace {

typedef void voidfunc();

constexpr int Left = 17, Top = 3, Right = 63, Bottom = 21;

// The tree's strokes, from window column 3 of window rows 2 to 12; the
// menu items cover the ends of the horizontal strokes.
#define TEE "\xc3"
#define BAR "\xb3"
#define CORNER "\xc0"
#define RULE7 "\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
#define RULE9 "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
const char* const tree[11] = {
    "",
    "",
    "   " TEE RULE7,
    "   " BAR "           " TEE RULE9,
    "   " BAR "           " TEE RULE9,
    "   " BAR "           " TEE RULE9,
    "   " BAR "           " CORNER RULE9,
    "   " CORNER RULE7,
    "               " TEE RULE9,
    "               " TEE RULE9,
    "               " CORNER RULE9,
};
#undef TEE
#undef BAR
#undef CORNER
#undef RULE7
#undef RULE9

const char* const Itopics[13] = {
    " Vantor",      " Bivert",  " Formats",
    " Extra",       " Control", Full_edition ? " Edition" : " This demo",
    " Zelkor Disk", " Formats", " Features",
    " !!!",         " Germany", " US",
    " Quit",
};
constexpr std::int16_t line[13] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
constexpr std::int16_t start[13] = {22, 31, 47, 47, 47, 47, 31, 47, 47, 47, 22, 22, 22};
constexpr std::int16_t stop[13] = {28, 44, 55, 53, 55, 57, 44, 55, 56, 51, 30, 25, 27};
using namespace palette;
menu_info m{13, 0, Itopics, line, start, stop, Cyan, White, Yellow, Black, White, -1};
constexpr int Quit_item = 12;

voidfunc* const topic[12] = {
    Inf_maker, Inf_product,  Inf_pformats,  Inf_pextra,   Inf_pcontrol, Inf_pdemo,
    Inf_disk,  Inf_dformats, Inf_dfeatures, Inf_dcompare, Germanv,      USAv,
};

} // namespace

void Info() {
    int result;
    do {
        const saved_console saved = SaveConsole();
        SaveRect(Left, Top, Right + 2, Bottom + 1);
        MakeTellWindow(Left, Top, Right, Bottom, palette::Cyan_window_bg, palette::Cyan_window_fg,
                       " Information index ");
        pc::textcolor(palette::White);
        for (int k = 0; k < 11; ++k) {
            pc::gotoxy(3, 2 + k);
            pc::cputs(tree[k]);
        }
        m.current = Information.index_item;
        result = ServeMenu(&m, 0);
        Information.index_item = m.current;
        RestoreRect(Left, Top, Right + 2, Bottom + 1);
        RestoreConsole(saved);
        if (result >= 0 && result < Quit_item) topic[result]();
    } while (result != -1 && result != Quit_item);
}
