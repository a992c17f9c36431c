// SPDX-License-Identifier: MIT
// F8: deletes the selected files, the current file, or the current
// directory, after a confirmation.
#include <cerrno>
#include <cstdio>

#include "fileops/fileops.h"

namespace {

enum delete_kind { One_file = 0, Selection = 1, Directory = 2 };

// The confirmation window of each kind.
constexpr int l[3] = {24, 20, 17};
constexpr int t[3] = {6, 7, 6};
constexpr int r[3] = {56, 60, 63};
constexpr int b[3] = {12, 12, 12};

const char* const Buttons[2] = {" Delete", " Cancel"};
const std::int16_t Button_line[2] = {10, 10};
const std::int16_t Button_start[2] = {32, 41};
const std::int16_t Button_end[2] = {39, 48};

// Asks; true when " Delete" was chosen.
bool Confirm(int kind, const file_info& entry, int selected) {
    const saved_console console = SaveConsole();
    SaveRect(l[kind], t[kind], r[kind] + 2, b[kind] + 1);
    MakeTellWindow(l[kind], t[kind], r[kind], b[kind], palette::Dialog_bg, palette::Dialog_fg,
                   " Delete ");
    pc::window(l[kind] + 4, t[kind] + 2, r[kind] - 4, b[kind] - 2);

    char line[40];
    if (kind == One_file) {
        PutCenterText(1, "Do you wish to delete");
        std::snprintf(line, sizeof line, "\"%s.%s\"", entry.name, entry.ext);
        PutCenterText(2, line);
    } else if (kind == Selection) {
        std::snprintf(line, sizeof line, "You have selected %d files.", selected);
        PutCenterText(1, line);
    } else {
        PutCenterText(1, "Do you wish to delete the directory");
        char name[16];
        DirEntryName(entry, name, sizeof name);
        std::snprintf(line, sizeof line, "\"%s\"", name);
        dos::strupr(line);
        PutCenterText(2, line);
    }

    const int chosen = ServeButtons(2, Buttons, Button_line, Button_start, Button_end, 0);

    RestoreRect(l[kind], t[kind], r[kind] + 2, b[kind] + 1);
    RestoreConsole(console);
    return chosen == 0;
}

} // namespace

void Delete() {
    const int pane = Panels.active;
    int was = Panels.top_entry[pane] + Panels.cursor_row[pane];
    if (Panels.file_count[pane] == 0) return;

    const bool entered = EnterPaneDir(pane);
    file_info& current = Panels.files[pane][was];
    const int kind = Panels.selected[pane] != 0 ? Selection
                     : current.size < 0         ? Directory
                                                : One_file;
    if (!Confirm(kind, current, Panels.selected[pane])) return;

    char nameext[15];
    char mess[150];
    if (kind == Directory) {
        DirEntryName(current, nameext, sizeof nameext);
        if (!entered || dos::rmdir(nameext) != 0) {
            const char* why = dos::cause_of(errno);
            std::snprintf(mess, sizeof mess, "Cannot delete the directory\n\"%s\"", nameext);
            AddCause(mess, sizeof mess, why);
            SayAlas(" Delete ", mess, palette::Notice_bg, palette::Notice_fg);
        }
    } else {
        const bool onefile = Panels.selected[pane] == 0;
        if (onefile) current.selected = 1; // the one marked entry
        for (int i = 0; i < Panels.file_count[pane]; ++i) {
            const file_info& entry = Panels.files[pane][i];
            if (entry.selected != 1) continue;
            std::snprintf(nameext, sizeof nameext, "%s.%s", entry.name, entry.ext);
            // A failure ends nothing: the other marked files still go.
            if (!entered || dos::unlink(nameext) != 0) {
                const char* why = dos::cause_of(errno);
                std::snprintf(mess, sizeof mess, "Can't delete the file\n\"%s\"", nameext);
                AddCause(mess, sizeof mess, why);
                SayAlas(" Delete ", mess, palette::Notice_bg, palette::Notice_fg);
            }
        }
    }

    ClearPane(pane);
    GetFiles(pane); // also drops every mark
    if (was >= Panels.file_count[pane]) was = Panels.file_count[pane] - 1;
    if (was < 0) was = 0;
    TuneView(pane, was);
    ShowFiles(pane);
    // The other panel may list the same directory.
    if (kind == Directory) UpdatePane(1 - pane);
}
