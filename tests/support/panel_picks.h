// SPDX-License-Identifier: MIT
// What a shell test sets up in a panel again and again: the entry under
// the cursor, a file marked by name, every file marked, the cursor put on
// an entry. For test programs that link the panels.
#pragma once

#include <gtest/gtest.h>

#include "panels/panels.h"

namespace testing_support {

// The index of the entry under the panel's cursor, and the entry.
inline int current_index(int pane) {
    return Panels.top_entry[pane] + Panels.cursor_row[pane];
}
inline file_info& current_entry(int pane) {
    return Panels.files[pane][current_index(pane)];
}

// Marks one file entry as Ins does, keeping the panel's counters.
inline void mark(int pane, file_info& entry) {
    if (entry.selected) return;
    entry.selected = 1;
    ++Panels.selected[pane];
    Panels.selected_bytes[pane] += entry.size;
}

// Marks the file `name` ("letter.awp") of the panel.
inline void select_file(int pane, const char* name) {
    const int at = FindFile(pane, 1, name);
    ASSERT_GE(at, 0) << name;
    mark(pane, Panels.files[pane][at]);
}

// Marks every file of the panel (the directories stand first and stay).
inline void select_all_files(int pane) {
    for (int i = Panels.dir_count[pane]; i < Panels.file_count[pane]; ++i)
        mark(pane, Panels.files[pane][i]);
}

// Puts the panel's cursor on the entry `name` (`kind` 1 a file, 0 a
// directory) without drawing.
inline void cursor_to(int pane, int kind, const char* name) {
    const int at = FindFile(pane, kind, name);
    ASSERT_GE(at, 0) << name;
    TuneView(pane, at);
}

} // namespace testing_support
