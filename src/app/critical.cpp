// SPDX-License-Identifier: MIT
// The dialog that replaces DOS's own prompt when a drive is not ready. It
// runs inside the failing DOS call, names the drive the program was about
// to use and asks for a drive letter; the call then fails and the caller
// tries again on the drive the user typed.
#include "app/app.h"
#include "common/ascii.h"

namespace {

constexpr int Letter_col = 25; // the answer cell, frame-window relative
constexpr int Letter_row = 4;

void ShowAnswer(char letter) {
    pc::textattr(palette::Dialog);
    pc::gotoxy(Letter_col, Letter_row);
    pc::putch(letter);
}

} // namespace

int DriveFault() {
    // Nobody armed the dialog (or the number is no drive at all): the call
    // simply fails.
    if (Panels.error_drive < 0 || Panels.error_drive > 25) return -1;

    const saved_console console = SaveConsole();
    SaveRect(15, 9, 67, 16);
    MakeTellWindow(15, 9, 65, 15, palette::Notice_bg, palette::Notice_fg, " Critical error ");

    char answer = static_cast<char>('A' + Panels.error_drive);
    pc::gotoxy(9, 2);
    pc::cprintf("Cannot read disk in drive %c:", answer);
    pc::gotoxy(3, 3);
    pc::cputs("Specify new drive letter and press Enter.");
    pc::gotoxy(26, 4);
    pc::putch(':');
    ShowAnswer(answer);
    pc::putch(7);

    for (;;) {
        const int key = pc::getch();
        if (key == 13) break;
        if (key == 0) {
            pc::getch(); // the scan code of an extended key: ignored
            continue;
        }
        if (!ascii::is_letter(key)) continue;
        answer = static_cast<char>(ascii::upper(key));
        ShowAnswer(answer);
    }

    RestoreRect(15, 9, 67, 16);
    RestoreConsole(console);
    Panels.error_drive = answer - 'A';
    return -1;
}
