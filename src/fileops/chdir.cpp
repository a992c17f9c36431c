// SPDX-License-Identifier: MIT
// Enter on a directory entry: into that directory, or up to the parent on
// "..". The cursor then stands on ".." after going down and on the
// directory just left after going up.
#include <cstdio>
#include <cstring>

#include "fileops/fileops.h"

void ChDirectory() {
    const int pane = Panels.active;
    if (Panels.file_count[pane] == 0) return;
    const file_info& entry = Panels.files[pane][Panels.top_entry[pane] + Panels.cursor_row[pane]];
    if (entry.size >= 0) return; // a file: Enter does nothing

    dos::setdisk(Panels.drive[pane]);

    char path[Path_len];
    std::snprintf(path, sizeof path, "%s", Panels.path[pane]);
    char was[Path_len] = "..";

    if (std::strcmp(entry.name, "..") == 0) {
        char* cut = std::strrchr(path, '\\');
        if (cut == nullptr) return; // not a path this program made
        std::snprintf(was, sizeof was, "%s", cut + 1);
        *cut = '\0';
        const std::size_t len = std::strlen(path);
        if (len > 0 && path[len - 1] == ':') std::strcat(path, "\\"); // the parent is a root
    } else {
        char name[16];
        DirEntryName(entry, name, sizeof name);
        std::size_t len = std::strlen(path);
        if (len > 0 && path[len - 1] == '\\') path[--len] = '\0';
        // The new path must fit the buffer whole: a cut path would name
        // another directory.
        if (len + 1 + std::strlen(name) >= sizeof path) {
            char mess[80];
            std::snprintf(mess, sizeof mess, "The path is too long to enter\n\"%s\"", name);
            SayAlas(" Change directory ", mess, palette::Notice_bg, palette::Notice_fg);
            return;
        }
        std::strcat(path, "\\");
        std::strcat(path, name);
    }

    std::memcpy(Panels.path[pane], path, sizeof path);
    std::memcpy(Panels.path_line[pane], path, sizeof path);
    MakePathLine(Panels.path_line[pane]);

    ClearPane(pane);
    GetFiles(pane);
    const int found = FindFile(pane, 0, was);
    TuneView(pane, found < 0 ? 0 : found);
    ShowFiles(pane);
}
