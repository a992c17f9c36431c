// SPDX-License-Identifier: MIT
// The name prompt of rename and of convert and move: the user edits a file's
// name part in a nine-cell field; the extension after it cannot change.
#include <cstdio>

#include "screen/screen.h"

int AskName(const char* title, const char* verb, const char* oldname, const char* ext, char* name) {
    const saved_console console = SaveConsole();
    SaveRect(23, 7, 59, 13);
    MakeTellWindow(23, 7, 57, 12, palette::Dialog_bg, palette::Dialog_fg, title);
    // The frame window starts at column 26, row 8.
    pc::gotoxy(3, 2);
    pc::cprintf("%s \"%s\" to", verb, oldname);
    pc::gotoxy(3, 3);
    pc::textattr(palette::Input_field);
    pc::cputs("         ");
    pc::textattr(palette::Dialog);
    pc::cprintf(".%s", ext);

    pc::textattr(palette::Input_field);
    pc::gotoxy(3, 3);
    pc::cprintf("%.8s", name);
    pc::gotoxy(3, 3);
    CursorOn();
    const int answer = Edit(name, 8);
    CursorOff();
    RestoreRect(23, 7, 59, 13);
    RestoreConsole(console);
    return answer;
}
