// SPDX-License-Identifier: MIT
// F7: a new directory in the active panel's directory; a name or a path
// may be typed.
#include <cerrno>
#include <cstdio>

#include "fileops/fileops.h"

void MakeDir() {
    const int pane = Panels.active;
    const bool entered = EnterPaneDir(pane);
    char buff[80] = "";

    const saved_console console = SaveConsole();
    SaveRect(3, 6, 78, 12);
    MakeTellWindow(3, 6, 76, 11, palette::Dialog_bg, palette::Dialog_fg, " Make directory ");
    pc::gotoxy(3, 2);
    pc::cputs("Create the directory");
    ChLineAttr(3, 3, 64, palette::Input_field);
    pc::textbackground(palette::Cyan);
    pc::gotoxy(3, 3);
    CursorOn();
    const int accepted = Edit(buff, 64);
    CursorOff();
    RestoreRect(3, 6, 78, 12);
    RestoreConsole(console);
    if (!accepted) return;

    errno = 0; // only what the creation says counts
    if (!entered || buff[0] == '\0' || dos::mkdir(buff) != 0) {
        const char* why = dos::cause_of(errno);
        char mess[180];
        std::snprintf(mess, sizeof mess, "Can't create the directory\n\"%s\"", buff);
        AddCause(mess, sizeof mess, why);
        SayAlas(" Make directory ", mess, palette::Notice_bg, palette::Notice_fg);
        return;
    }

    dos::strupr(buff);
    ClearPane(pane);
    GetFiles(pane);
    const int found = FindFile(pane, 0, buff);
    TuneView(pane, found < 0 ? 0 : found);
    ShowFiles(pane);
    // Both panels list directories: the new one shows in the other panel
    // too when it shows the same directory.
    UpdatePane(1 - pane);
}
