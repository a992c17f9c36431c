// SPDX-License-Identifier: MIT
// The panel state every part of the shell works on, and the small routines
// over it: finding a named entry, placing the cursor on an entry and
// shortening a directory path for the path line.
#include <cstring>
#include <string_view>

#include "panels/panels.h"

int FindFile(int pane, int kind, const char* filename) {
    if (Panels.file_count[pane] == 0) return -1;
    const int first = kind == 1 ? Panels.dir_count[pane] : 0;
    const int last = kind == 1 ? Panels.file_count[pane] : Panels.dir_count[pane];

    const std::string_view whole(filename);
    std::string_view name = whole;
    std::string_view ext = "   ";
    if (whole != "..") {
        const auto dot = whole.find('.');
        if (dot != std::string_view::npos) {
            name = whole.substr(0, dot);
            ext = whole.substr(dot + 1);
        }
    }
    for (int k = first; k < last; ++k) {
        const file_info& f = Panels.files[pane][k];
        if (name == f.name && ext == f.ext) return k;
    }
    return -1;
}

void TuneView(int pane, int number) {
    // Callers pass an entry of the list; an index past the end is taken as
    // the last entry so the cursor never lands outside the list.
    if (number >= Panels.file_count[pane]) number = Panels.file_count[pane] - 1;
    if (number < 0) number = 0;

    if (number < Page_lines) {
        Panels.top_entry[pane] = 0;
        Panels.cursor_row[pane] = number;
    } else if (number >= Panels.file_count[pane] - Page_lines) {
        Panels.top_entry[pane] = Panels.file_count[pane] - Page_lines;
        Panels.cursor_row[pane] = number - Panels.top_entry[pane];
    } else {
        Panels.top_entry[pane] = number;
        Panels.cursor_row[pane] = 0;
    }
}

void MakePathLine(char* path) {
    constexpr std::size_t shown = 36; // the most the path line holds
    constexpr std::size_t tail = 30;  // characters kept from the end
    const std::size_t len = std::strlen(path);
    if (len < shown) return;

    // Keep the drive ("C:"); a path without one keeps nothing of its start.
    std::size_t head = 0;
    if (len > 0 && path[0] == ':')
        head = 1;
    else if (len > 1 && path[1] == ':')
        head = 2;

    char out[Path_len];
    std::memcpy(out, path, head);
    std::memcpy(out + head, "\\...", 4);
    std::memcpy(out + head + 4, path + len - tail, tail);
    out[head + 4 + tail] = '\0';
    std::memcpy(path, out, head + 4 + tail + 1);
}
