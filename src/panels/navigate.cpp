// SPDX-License-Identifier: MIT
// Moving the cursor in the active panel and handing it to the other one.
// Within a page only attribute bytes change; a step past the edge of the
// page scrolls the entry rows by one line; a jump to another page redraws
// the panel.
#include "panels/panels.h"

namespace {

const file_info& EntryOnRow(int row) {
    return Panels.files[Panels.active][Panels.top_entry[Panels.active] + row];
}

void PutBar(int row) {
    ChLineAttr(row + 3, 2, 38,
               EntryOnRow(row).selected == 1 ? palette::Bar_marked : palette::Panel_bar);
}

void TakeBar(int row) {
    ChLineAttr(row + 3, 2, 38, EntryOnRow(row).selected == 1 ? palette::Marked : palette::Panel);
}

// The rectangle of the 17 entry rows of the current window, in the 0-based
// corners the video BIOS takes.
struct entry_rows {
    int top, left, bottom, right;
};

entry_rows EntryRows() {
    pc::text_info w;
    pc::gettextinfo(&w);
    return {w.wintop + 1, w.winleft, w.wintop + 17, w.winright - 2};
}

bool Empty() {
    return Panels.file_count[Panels.active] == 0;
}

// Moves the bar within the shown page to `row`.
void MoveBarTo(int row) {
    TakeBar(Panels.cursor_row[Panels.active]);
    Panels.cursor_row[Panels.active] = row;
    PutBar(row);
}

} // namespace

void Switch() {
    ChPathAttr(Panels.active, palette::Panel);
    if (!Empty()) TakeBar(Panels.cursor_row[Panels.active]);
    Panels.active = 1 - Panels.active;
    pc::window(Pane_left[Panels.active], 2, Pane_right[Panels.active], 23);
    if (!Empty()) PutBar(Panels.cursor_row[Panels.active]);
    ChPathAttr(Panels.active, palette::Panel_bar);
}

void MoveUp() {
    const int p = Panels.active;
    if (Empty()) return;
    if (Panels.cursor_row[p] > 0) {
        MoveBarTo(Panels.cursor_row[p] - 1);
    } else if (Panels.top_entry[p] > 0) {
        TakeBar(0);
        const entry_rows r = EntryRows();
        pc::video_scroll_down(1, palette::Panel, r.top, r.left, r.bottom, r.right);
        --Panels.top_entry[p];
        ShowOneLine(0, &Panels.files[p][Panels.top_entry[p]]);
        PutBar(0);
    }
    PrintCurrent(p);
}

void MoveDown() {
    const int p = Panels.active;
    if (!Empty() && Panels.top_entry[p] + Panels.cursor_row[p] < Panels.file_count[p] - 1) {
        if (Panels.cursor_row[p] < Page_lines - 1) {
            MoveBarTo(Panels.cursor_row[p] + 1);
        } else {
            TakeBar(Page_lines - 1);
            const entry_rows r = EntryRows();
            pc::video_scroll_up(1, palette::Panel, r.top, r.left, r.bottom, r.right);
            ++Panels.top_entry[p];
            ShowOneLine(Page_lines - 1, &Panels.files[p][Panels.top_entry[p] + Page_lines - 1]);
            PutBar(Page_lines - 1);
        }
    }
    PrintCurrent(p);
}

void GoHome() {
    const int p = Panels.active;
    if (Empty()) return;
    if (Panels.file_count[p] >= Page_lines && Panels.top_entry[p] > 0) {
        Panels.top_entry[p] = 0;
        Panels.cursor_row[p] = 0;
        ShowFiles(p);
    } else {
        MoveBarTo(0);
    }
    PrintCurrent(p);
}

void GoEnd() {
    const int p = Panels.active;
    if (Empty()) return;
    if (Panels.file_count[p] >= Page_lines) {
        Panels.cursor_row[p] = Page_lines - 1;
        Panels.top_entry[p] = Panels.file_count[p] - Page_lines;
        ShowFiles(p);
    } else {
        MoveBarTo(Panels.file_count[p] - 1);
    }
    PrintCurrent(p);
}

void PageUp() {
    const int p = Panels.active;
    if (Empty()) return;
    if (Panels.top_entry[p] == 0) {
        MoveBarTo(0);
    } else {
        const int k = Panels.top_entry[p] + Panels.cursor_row[p] - Page_lines;
        if (k < 0) {
            Panels.top_entry[p] = 0;
            Panels.cursor_row[p] = 0;
        } else if (k < Page_lines) {
            Panels.top_entry[p] = 0;
            Panels.cursor_row[p] = k;
        } else {
            Panels.top_entry[p] = k - (Page_lines - 1);
            Panels.cursor_row[p] = Page_lines - 1;
        }
        ShowFiles(p);
    }
    PrintCurrent(p);
}

void PageDown() {
    const int p = Panels.active;
    if (Empty()) return;
    const int n = Panels.file_count[p];
    if (Panels.top_entry[p] + Page_lines >= n) {
        MoveBarTo(n - Panels.top_entry[p] - 1);
    } else {
        const int k = Panels.top_entry[p] + Panels.cursor_row[p] + Page_lines;
        if (k >= n) {
            Panels.top_entry[p] = n - Page_lines;
            Panels.cursor_row[p] = Page_lines - 1;
        } else if (k > n - Page_lines) {
            Panels.top_entry[p] = n - Page_lines;
            Panels.cursor_row[p] = k - Panels.top_entry[p];
        } else {
            Panels.top_entry[p] = k;
            Panels.cursor_row[p] = 0;
        }
        ShowFiles(p);
    }
    PrintCurrent(p);
}
