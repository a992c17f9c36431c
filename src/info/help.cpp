// SPDX-License-Identifier: MIT
// Help: a small index whose sentences carry four menu words, and three
// pages reached from it (the keys, this edition, the file formats), each a
// framed window with "[ Index ]" and "[ Cancel ]" buttons.
#include "info/info.h"
#include "screen/cells.h"

namespace {

// In help texts byte 9 switches the highlight; it carries over line ends.
constexpr unsigned char Highlight = 9;
constexpr int Plain_attr = palette::Cyan_window;
constexpr int Highlit_attr = palette::Help_highlight;

// Codes of the arrow glyphs in the PC character set.
#define UP "\x18"
#define DOWN "\x19"
#define RIGHT "\x1a"
#define LEFT "\x1b"
#define HI "\t"

// Page 0: the keys of the shell.
constexpr char control_text[] =
    "                   " HI "When you are in the panels:" HI "\n" HI "Tab" HI
    "   toggles between the panels.\n" HI UP HI "     moves one file up             " HI DOWN HI
    "     moves one file down.\n" HI "PgUp" HI "  moves one page up,            " HI "PgDn" HI
    "  moves one page down.\n" HI "Home" HI "  moves to the first file,      " HI "End" HI
    "   moves to the last one.\n" HI "Ins" HI
    "   selects / unselects the file which is currently hilighted.\n" HI "+" HI
    "     selects group of the files using a mask.\n" HI "-" HI
    "     unselects group of the files using a mask.\n"
    "\n"
    "          " HI "F9  brings you to the main menu, and there :\n" RIGHT " " LEFT HI " or " HI UP
    " " DOWN HI "   to move between the items.\n" HI "Enter" HI
    "        to select  the currently hilighted item, " HI "or" HI " press\n" HI
    "the  hilighted  letter" HI " of the item name to  select it  quickly.\n"
    "In the  " HI "bottom line" HI "  of the screen  function keys  are  listed.\n"
    "      ( and if you press the " HI "Alt" HI " key you will see more )";

// Page 1: about this edition.
constexpr char demo_text[] =
    "  This is the demo of the  " HI "Bivert 1.0" HI "  -\n"
    "multi-purpose file conversion interface shell,\n"
    "   written by the programmers of Vantor group.\n"
    "  (c) 1991 Vantor group.  All rights reserved.\n" HI "AW word processor  " RIGHT
    "  ASCII  text  file" HI "   and\n" HI "ASCII  text  file  " RIGHT "  AW word processor" HI "\n"
    "are the only conversions you can perform here.\n"
    "  Other formats supported by " HI "Bivert 1.0" HI "\n"
    "are listed,  but not available  in this  demo.";

// Page 1 of the full edition, in the same frame.
constexpr char full_text[] = "  This is the  " HI "Bivert 1.0" HI "  -\n"
                             "multi-purpose file conversion interface shell,\n"
                             "   written by the programmers of Vantor group.\n"
                             "  (c) 1991 Vantor group.  All rights reserved.\n"
                             "Every conversion on the  " HI "Files' formats" HI "  page\n"
                             "works here, from the Apple ][ side to MS DOS\n"
                             "and back.  The first item of a panel's menu\n"
                             "(" HI "F9" HI ") chooses what each kind of file becomes.";

// Page 2: the format list; its window is sized from the text.
constexpr char Help_text[] =
    HI "ASCII data base" HI "        - delimited ASCII file (" HI " .dtf" HI " )\n" HI
       "dBase III" HI "              - dBase III file (" HI " .dbf " HI ")\n" HI "AW data base" HI
       "           - AppleWorks database (" HI " .adb " HI ")\n" HI "Lotus 1-2-3" HI
       "            - Lotus 1-2-3 file ( " HI ".wk1" HI " )\n" HI "AW spread sheet" HI
       "        - AppleWorks spreadsheet file ( " HI ".asp" HI " )\n" HI "Word Perfect" HI
       "           - Word Perfect 5.0 file ( " HI ".wp" HI " )\n" HI "ASCII text file" HI
       "        - ASCII file w/o format info ( " HI ".txt" HI " )\n" HI "AW word processor" HI
       "      - AppleWorks word processor file( " HI ".awp" HI " )\n" HI "Generic word processor" HI
       " - the same as " HI "ASCII text file" HI "\n";

#undef UP
#undef DOWN
#undef RIGHT
#undef LEFT
#undef HI

const char* const help_text[2] = {control_text, Full_edition ? full_text : demo_text};

const char* const htitle[3] = {" Control help ",
                               Full_edition ? " This is Bivert 1.0 " : " This is Bivert demo ",
                               " Files' formats "};
// A page's window, in absolute screen positions.
struct page_rect {
    int left, top, right, bottom;
};
constexpr page_rect fixed_pages[2] = {{3, 3, 76, 23}, {13, 6, 68, 20}};

// Page 2's rectangle from its text: the widest line that ends with a line
// feed, not counting highlight bytes, and the number of lines.
page_rect FormatsPageRect() {
    int max = 0, width = 0, lines = 1;
    for (const char* p = Help_text; *p; ++p) {
        if (*p == '\n') {
            if (width > max) max = width;
            width = 0;
            ++lines;
        } else if (*p != Highlight) {
            ++width;
        }
    }
    const int left = (80 - max) / 2 - 4, top = (25 - lines) / 2 - 2;
    return {left, top, left + max + 8, top + lines + 4};
}

// --- the index ----------------------------------------------------------------
constexpr int Index_left = 20, Index_top = 6, Index_right = 60, Index_bottom = 15;
const char* const index_lines[6] = {
    "    You can find out here:",
    "how to  control  this  program,",
    "or you can  get info  about it,",
    "or recall  conversion formats",
    "it offers.",
    "  And, at last, you can  quit .",
};
const char* const topics[4] = {" Control", " get Info", " conversion Formats", " Quit"};
constexpr std::int16_t line[4] = {9, 10, 11, 13};
constexpr std::int16_t start[4] = {32, 36, 35, 49};
constexpr std::int16_t stop[4] = {40, 45, 54, 54};
using namespace palette;
menu_info m{4, 0, topics, line, start, stop, Cyan, White, Yellow, Black, White, -1};
constexpr int Quit_item = 3;

// --- the page buttons ------------------------------------------------------------
const char* const button_items[2] = {"[ Index ]", "[ Cancel ]"};
constexpr std::int16_t button_start[2] = {27, 45};
constexpr std::int16_t button_end[2] = {35, 54};
constexpr int Cancel_button = 1;

} // namespace

void WriteHelp(int x, int y, int page) {
    const char* text = page == 2 ? Help_text : help_text[page];
    pc::text_info info;
    pc::gettextinfo(&info);
    const int left = info.winleft + x - 1;
    int col = left;
    int row = info.wintop + y - 1;
    int attr = Plain_attr;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == Highlight) {
            attr = attr == Plain_attr ? Highlit_attr : Plain_attr;
        } else if (*p == '\n') {
            ++row;
            col = left;
        } else {
            screen_cells::Put(col++, row, *p, attr);
        }
    }
}

int HelpPage(int page) {
    std::int16_t button_line[2];
    menu_info buttons{2, 0,  button_items, button_line, button_start, button_end,
                      3, 15, 15,           0,           15,           0};
    const page_rect r = page == 2 ? FormatsPageRect() : fixed_pages[page];

    const saved_console saved = SaveConsole();
    SaveRect(r.left, r.top, r.right + 2, r.bottom + 1);
    MakeTellWindow(r.left, r.top, r.right, r.bottom, palette::Cyan_window_bg,
                   palette::Cyan_window_fg, htitle[page]);
    pc::text_info frame;
    pc::gettextinfo(&frame);
    HLine(r.bottom - r.top - 3, 1, frame.winright - frame.winleft + 1);
    WriteHelp(3, 2, page);

    button_line[0] = button_line[1] = static_cast<std::int16_t>(r.bottom - 2);
    const int chosen = ServeMenu(&buttons, 0);

    RestoreRect(r.left, r.top, r.right + 2, r.bottom + 1);
    RestoreConsole(saved);
    return chosen == Cancel_button ? -1 : 0;
}

void Help() {
    int result;
    do {
        const saved_console saved = SaveConsole();
        SaveRect(Index_left, Index_top, Index_right + 2, Index_bottom + 1);
        MakeTellWindow(Index_left, Index_top, Index_right, Index_bottom, palette::Cyan_window_bg,
                       palette::Cyan_window_fg, " Help index ");
        pc::textattr(Plain_attr);
        for (int k = 0; k < 6; ++k) {
            pc::gotoxy(3, 2 + k);
            pc::cputs(index_lines[k]);
        }
        m.current = Information.help_item;
        result = ServeMenu(&m, 0);
        Information.help_item = m.current;
        RestoreRect(Index_left, Index_top, Index_right + 2, Index_bottom + 1);
        RestoreConsole(saved);
        if (result >= 0 && result < Quit_item) result = HelpPage(result);
    } while (result != -1 && result != Quit_item);
}
