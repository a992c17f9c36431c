// SPDX-License-Identifier: MIT
// The start-up greeting: the demonstration pages, then the maker's banner
// scrolled in from the right on row 24, where the running line takes over.
#include <cstring>

#include "info/info.h"

// The maker's notice; the four trailing blanks wipe what each step of the
// scroll leaves behind on the right. (Declared extern in info.h.)
constexpr char Banner[34] = "(c) 1991 by the Vantor group.    ";
static_assert(Banner[28] != ' ' && Banner[29] == ' ' && Banner[32] == ' ');

namespace {

constexpr int Banner_row = 24;
constexpr int Step_columns = 4;
constexpr unsigned Step_ms = 20;

} // namespace

void ScrollBanner() {
    const int length = static_cast<int>(std::strlen(Banner));
    for (int column = pc::Screen_cols + 1; column >= 1; column -= Step_columns) {
        pc::delay(Step_ms);
        if (column > pc::Screen_cols) continue; // the first step only waits
        pc::gotoxy(column, Banner_row);
        for (int k = 0; k < length && column + k <= pc::Screen_cols; ++k)
            pc::putch(Banner[k]);
    }
}

void Greet() {
    const saved_console saved = SaveConsole();
    pc::delay(1);
    Advertisement();
    pc::window(Information.console_at_start.winleft, Information.console_at_start.wintop,
               Information.console_at_start.winright, Information.console_at_start.winbottom);
    pc::textattr(Information.console_at_start.attribute);
    ScrollBanner();
    RestoreConsole(saved);
}
