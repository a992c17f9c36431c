// SPDX-License-Identifier: MIT
// The menu bar on row 1 and its four pull-downs: one for each panel at the
// ends of the bar, File and Options between them. Left and Right in an open
// pull-down close it and open the neighbouring one.
#include <cstdio>

#include "app/app.h"

namespace {

// Colours of every pull-down: white on cyan, yellow hot letters, the
// highlight white on black; all of them vertical.
using namespace palette;
constexpr std::int16_t Pull_bg = Cyan, Pull_fg = White, Pull_hot = Yellow, Pull_hi_bg = Black,
                       Pull_hi_fg = White;
constexpr std::int16_t Vertical = 1;
constexpr int Sheet_colour = Cyan;
constexpr int Text_attr = Pulldown_sheet;
constexpr unsigned char Rule = 196;

// What a pull-down tells MainMenu.
constexpr int Chosen = -1, Closed = 0, Went_left = 1, Went_right = 2;

// One pull-down: its sheet, the rectangle its shadow reaches, the rows of
// its separator lines (window-relative, 0 for none) and their length.
struct pulldown_frame {
    int left, top, right, bottom;
    int rule_rows[2];
    int rule_len;
};

// Opens the sheet of a pull-down over whatever is on the screen; the
// caller's console window and attribute come back with CloseSheet.
saved_console OpenSheet(const pulldown_frame& f) {
    const saved_console saved = SaveConsole();
    pc::window(1, 1, pc::Screen_cols, pc::Screen_rows);
    SaveRect(f.left, f.top, f.right + 2, f.bottom + 1);
    pc::textattr(Text_attr);
    MakeSheet(f.left, f.top, f.right, f.bottom, Sheet_colour);
    pc::window(f.left, f.top, f.right, f.bottom);
    MakeFrame(0);
    for (int row : f.rule_rows) {
        if (row == 0) continue;
        pc::gotoxy(3, row);
        for (int k = 0; k < f.rule_len; ++k)
            pc::putch(Rule);
    }
    return saved;
}

void CloseSheet(const pulldown_frame& f, const saved_console& saved) {
    RestoreRect(f.left, f.top, f.right + 2, f.bottom + 1);
    RestoreConsole(saved);
}

// ServeMenu's answer in a pull-down, as MainMenu wants it; an item index
// is Chosen once the caller has run its action.
int PulldownCode(int served) {
    if (served == -2) return Went_left;
    if (served == -3) return Went_right;
    return Closed;
}

// --- the panel pull-downs ----------------------------------------------------
constexpr int pane_left[2] = {5, 47};
constexpr int pane_right[2] = {34, 76};
constexpr std::int16_t pane_line[3] = {3, 4, 6};
char format[30]; // own title, arrow, other title; composed at each opening
const char* names[2][3] = {
    {format, "  Change drive       Alt-F1", "  Re-read current"},
    {format, "  Change drive       Alt-F2", "  Re-read current"},
};

// --- File and Options --------------------------------------------------------
const char* const file_items[8] = {
    "  Convert           F5", "  Move              F6",  "  Select   group    +",
    "  Unselect group    -",  "  Rename        Alt-F6",  "  Delete            F8",
    "  mAke directory    F7", "  Quit              F10",
};
constexpr std::int16_t file_line[8] = {3, 4, 6, 7, 8, 9, 11, 12};
constexpr std::int16_t file_start[8] = {23, 23, 23, 23, 23, 23, 23, 23};
constexpr std::int16_t file_end[8] = {46, 46, 46, 46, 46, 46, 46, 46};
menu_info file_menu{8,       0,       file_items, file_line,  file_start, file_end,
                    Pull_bg, Pull_fg, Pull_hot,   Pull_hi_bg, Pull_hi_fg, Vertical};
constexpr pulldown_frame file_frame{22, 2, 47, 13, {4, 9}, 22};

const char* const opt_items[1] = {"  Save setup      Shift-F9"};
constexpr std::int16_t opt_line[1] = {3};
constexpr std::int16_t opt_start[1] = {37};
constexpr std::int16_t opt_end[1] = {63};
menu_info opt_menu{1,       0,       opt_items, opt_line,   opt_start,  opt_end,
                   Pull_bg, Pull_fg, Pull_hot,  Pull_hi_bg, Pull_hi_fg, Vertical};
constexpr pulldown_frame opt_frame{36, 2, 64, 4, {0, 0}, 0};

void QuitFromMenu() {
    if (QuitAcknoledgement() == 1) QuitProgram(0);
}

constexpr slaveptr file_actions[8] = {Convert, Move,   SelectGroup, UnselectGroup,
                                      Rename,  Delete, MakeDir,     QuitFromMenu};

// The bar: black on cyan with black hot letters, highlighted white on black;
// the item it opens on is App.menus.bar_item (the right-hand panel's title
// at the first F9).
menu_info Main_menu{4,    Main_menu_first, Up_items, Up_line, Up_start, Up_end,
                    Cyan, Black,           Black,    Black,   White,    0};

// Paints bar item i in its normal colours.
void BarNormal(int i) {
    PrintNormal(Up_line[i], Up_start[i], Up_end[i], Up_items[i], Main_menu.norm_bg,
                Main_menu.norm_fg, Main_menu.norm_hot);
}

void BarHighlighted(int i) {
    PrintHilighted(Up_line[i], Up_start[i], Up_end[i], Main_menu.hi_bg, Main_menu.hi_fg);
}

int OpenPulldown(int bar_item) {
    switch (bar_item) {
    case 0:
        return PaneMenu(0);
    case 1:
        return FileMenu();
    case 2:
        return OptMenu();
    default:
        return PaneMenu(1);
    }
}

} // namespace

int PaneMenu(int pane) {
    const pulldown_frame frame{pane_left[pane], 2, pane_right[pane], 7, {4, 0}, 26};
    const saved_console saved = OpenSheet(frame);

    std::snprintf(format, sizeof format, "%s  \x1a%s", pane == 0 ? Left_title : Right_title,
                  pane == 0 ? Right_title : Left_title);
    std::int16_t start[3], end[3];
    for (int k = 0; k < 3; ++k) {
        start[k] = static_cast<std::int16_t>(pane_left[pane] + 1);
        end[k] = static_cast<std::int16_t>(pane_right[pane] - 1);
    }
    menu_info m{3,           App.menus.pane_item[pane],
                names[pane], pane_line,
                start,       end,
                Pull_bg,     Pull_fg,
                Pull_hot,    Pull_hi_bg,
                Pull_hi_fg,  Vertical};
    const int served = ServeMenu(&m, 1);
    App.menus.pane_item[pane] = m.current;
    CloseSheet(frame, saved);

    switch (served) {
    case 0:
        SetFormats(pane);
        return Chosen;
    case 1:
        if (ChDrive(pane) == 1) UpdatePane(pane);
        return Chosen;
    case 2:
        UpdatePane(pane);
        return Chosen;
    default:
        return PulldownCode(served);
    }
}

int FileMenu() {
    const saved_console saved = OpenSheet(file_frame);
    file_menu.current = App.menus.file_item;
    const int served = ServeMenu(&file_menu, 1);
    App.menus.file_item = file_menu.current;
    CloseSheet(file_frame, saved);
    if (served >= 0 && served < file_menu.items_no) {
        file_actions[served]();
        return Chosen;
    }
    return PulldownCode(served);
}

int OptMenu() {
    const saved_console saved = OpenSheet(opt_frame);
    opt_menu.current = App.menus.options_item;
    const int served = ServeMenu(&opt_menu, 1);
    App.menus.options_item = opt_menu.current;
    CloseSheet(opt_frame, saved);
    if (served == 0) {
        SaveSetUp();
        return Chosen;
    }
    return PulldownCode(served);
}

void MainMenu() {
    pc::text_info entry;
    pc::gettextinfo(&entry);

    bool done = false;
    while (!done) {
        Main_menu.current = App.menus.bar_item;
        const int served = ServeMenu(&Main_menu, 0);
        App.menus.bar_item = Main_menu.current;
        if (served == -1) break;
        // The chosen bar item stays highlighted while its pull-down is open;
        // Left and Right step along the bar and open the next one at once.
        for (;;) {
            const int code = OpenPulldown(App.menus.bar_item);
            if (code == Chosen) {
                done = true;
                break;
            }
            if (code == Closed) break;
            const int bar = App.menus.bar_item;
            BarNormal(bar);
            const int next = code == Went_left ? (bar + 3) % 4 : (bar + 1) % 4;
            BarHighlighted(next);
            App.menus.bar_item = static_cast<std::int16_t>(next);
        }
    }

    BarNormal(App.menus.bar_item);
    pc::textattr(entry.attribute);
}
