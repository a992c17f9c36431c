// SPDX-License-Identifier: MIT
// The fixed screen: menu bar on row 1, the two panel frames on rows 2-23,
// the function-key bar on row 25 (row 24 belongs to the running line).
#include "screen/cells.h"
#include "screen/screen.h"

namespace {
constexpr char left_title[] = "  Apple ][";
constexpr char right_title[] = "  MS DOS";
} // namespace

extern const char* const Left_title = left_title;
extern const char* const Right_title = right_title;

// The bar's items: the left title from column 5, the right one ending at
// column 76, each with one cell of highlight past its text.
extern const char* const Up_items[4] = {left_title, "  File ", "  Options ", right_title};
extern const std::int16_t Up_line[4] = {1, 1, 1, 1};
extern const std::int16_t Up_start[4] = {5, 30, 45, 76 - (sizeof right_title - 1) - 1};
extern const std::int16_t Up_end[4] = {5 + (sizeof left_title - 1) + 1, 37, 55, 76};

extern const char* const Down_items[2][10] = {
    {"Help", "Info", "Auto", "German", "Convrt", "Move", "Mkdir", "Delete", "PullDn", "Quit"},
    {"Left", "Right", "", "USA", "", "Rename", "", "", "", ""},
};

extern const int Pane_left[2] = {1, 41};
extern const int Pane_right[2] = {40, 80};

void MakeScreen() {
    pc::window(1, 1, pc::Screen_cols, pc::Screen_rows);
    MakeUpMenu();
    MakeDownMenu(0);
    pc::window(1, 2, pc::Screen_cols, 23);
    pc::textattr(palette::Panel);
    pc::clrscr();
    MakePane(0);
    MakePane(1);
}

void MakeUpMenu() {
    pc::gotoxy(1, 1);
    pc::textattr(palette::Menu_bar);
    pc::clreol();
    for (int i = 0; i < 4; ++i) {
        pc::gotoxy(Up_start[i], Up_line[i]);
        pc::cputs(Up_items[i]);
    }
}

void MakeDownMenu(int kind) {
    const char* const* labels = Down_items[kind == 1 ? 1 : 0];
    const saved_console saved = SaveConsole();
    pc::window(1, 1, pc::Screen_cols, pc::Screen_rows);
    pc::gotoxy(1, pc::Screen_rows);
    for (int k = 1; k <= 10; ++k) {
        pc::textattr(palette::Key_number);
        pc::cprintf("%2d", k);
        pc::textattr(palette::Key_label);
        pc::cprintf("%-*.*s", k == 10 ? 5 : 6, k == 10 ? 5 : 6, labels[k - 1]);
    }
    // The console never writes the last cell: that would scroll the screen.
    screen_cells::Put(pc::Screen_cols, pc::Screen_rows, ' ', palette::Key_label);
    RestoreConsole(saved);
}

void MakePane(int pane) {
    pane = pane == 0 ? 0 : 1;
    pc::window(Pane_left[pane], 2, Pane_right[pane], 23);
    pc::textattr(palette::Panel);
    MakeFrame(1);
    HLine(20, 1, 40);
    VLine(14, 1, 20);
    VLine(24, 1, 20);
    VLine(33, 1, 20);
    pc::textattr(palette::Header);
    constexpr struct {
        int column;
        const char* text;
    } headers[] = {{7, "Name"}, {17, "Size"}, {27, "Date"}, {35, "Time"}};
    for (const auto& h : headers) {
        pc::gotoxy(h.column, 2);
        pc::cputs(h.text);
    }
    ClearPane(pane);
}

void ClearPane(int kind) {
    kind = kind == 0 ? 0 : 1;
    pc::window(Pane_left[kind] + 1, 4, Pane_right[kind] - 1, 20);
    pc::textattr(palette::Panel);
    pc::clrscr();
    pc::window(Pane_left[kind], 2, Pane_right[kind], 23);
}
