// SPDX-License-Identifier: MIT
// Selecting files of the active panel: one at a time with Ins, or every
// file that matches the wildcard mask typed in a small dialog.
#include <cstdio>
#include <cstring>

#include "panels/panels.h"

namespace {

struct group_work {
    std::uint8_t mark; // the state a matching file gets
    int sign;          // the step applied to the counters
};
constexpr group_work Group_work[2] = {{1, +1}, {0, -1}};

// The selected total is kept modulo 2^32, so that adding and taking away
// the same sizes always cancels and never overflows.
void AddToTotal(int pane, int sign, std::int32_t size) {
    const auto total = static_cast<std::uint32_t>(Panels.selected_bytes[pane]);
    const auto step = static_cast<std::uint32_t>(size);
    Panels.selected_bytes[pane] = static_cast<std::int32_t>(sign > 0 ? total + step : total - step);
}

void GroupDialog(const char* title, const char* subttl, int workkind) {
    const saved_console saved = SaveConsole();
    SaveRect(26, 6, 55, 12);
    MakeSelectPad(title, subttl);
    CursorOn();
    const int entered = Edit(Panels.mask, 13);
    int did_flag = 0;
    if (entered) did_flag = SelOrUns(workkind);
    CursorOff();
    RestoreRect(26, 6, 55, 12);
    RestoreConsole(saved);

    ShowFiles(Panels.active);
    PrintCurrent(Panels.active);
    if (entered && !did_flag) SelectNotFound(title);
    RestoreConsole(saved);
}

} // namespace

void ToggleSelect() {
    const int p = Panels.active;
    if (Panels.file_count[p] == 0) return;
    file_info& cur = Panels.files[p][Panels.top_entry[p] + Panels.cursor_row[p]];
    if (cur.size < 0) return;

    if (cur.selected) {
        cur.selected = 0;
        --Panels.selected[p];
        AddToTotal(p, -1, cur.size);
        ChLineAttr(Panels.cursor_row[p] + 3, 2, 38, palette::Panel_bar);
    } else {
        cur.selected = 1;
        ++Panels.selected[p];
        AddToTotal(p, +1, cur.size);
        ChLineAttr(Panels.cursor_row[p] + 3, 2, 38, palette::Bar_marked);
    }
    MoveDown();
    PrintCurrent(p);
}

void SelectGroup() {
    GroupDialog(" Select ", "Select the files", 0);
}

void UnselectGroup() {
    GroupDialog(" Unselect ", "Unselect the files", 1);
}

void MakeSelectPad(const char* title, const char* subttl) {
    pc::textattr(palette::Dialog);
    MakeSheet(26, 6, 53, 11, palette::Dialog_bg);
    pc::window(29, 7, 50, 10);
    MakeFrame(1);
    pc::gotoxy(11 - static_cast<int>(std::strlen(title)) / 2, 1);
    pc::cputs(title);
    pc::gotoxy(3, 2);
    pc::cputs(subttl);
    pc::textbackground(palette::Cyan); // the mask's field
    pc::gotoxy(3, 3);
    pc::cputs("              ");
    pc::gotoxy(3, 3);
    pc::cputs(Panels.mask);
    pc::gotoxy(3, 3);
}

void SelectNotFound(const char* title) {
    SaveRect(24, 6, 58, 13);
    pc::textcolor(palette::Notice_fg);
    pc::textbackground(palette::Notice_bg);
    MakeSheet(24, 6, 56, 12, palette::Notice_bg);
    pc::window(27, 7, 53, 11);
    MakeFrame(1);
    pc::gotoxy(14 - static_cast<int>(std::strlen(title)) / 2, 1);
    pc::cputs(title);

    pc::window(28, 8, 52, 10);
    pc::gotoxy(2, 1);
    pc::cputs("Could not find a match:");
    char quoted[20];
    std::snprintf(quoted, sizeof quoted, "\"%s\"", Panels.mask);
    PutCenterText(2, quoted);

    pc::gotoxy(11, 3);
    pc::textcolor(palette::Black);
    pc::textbackground(palette::White);
    pc::cputs(" Ok ");

    if (pc::getch() == 0) pc::getch();
    RestoreRect(24, 6, 58, 13);
}

int SelOrUns(int workkind) {
    // Split the mask into its name part (at most 8 characters) and its
    // extension (at most 3). One character is skipped between them: the
    // dot, or the ninth of a name part that is too long.
    char name_mask[9];
    char ext_mask[4];
    const char* m = Panels.mask;
    int n = 0;
    while (*m && *m != '.' && n < 8)
        name_mask[n++] = *m++;
    name_mask[n] = '\0';
    if (*m) ++m;
    n = 0;
    while (*m && n < 3)
        ext_mask[n++] = *m++;
    ext_mask[n] = '\0';
    dos::strlwr(name_mask);
    dos::strlwr(ext_mask);

    const int p = Panels.active;
    const group_work& work = Group_work[workkind];
    int done = 0;
    for (int k = 0; k < Panels.file_count[p]; ++k) {
        file_info& f = Panels.files[p][k];
        if (f.size < 0) continue;
        if (FitMask(name_mask, f.name) != 1 || FitMask(ext_mask, f.ext) != 1) continue;
        done = 1;
        if (f.selected != work.mark) {
            f.selected = work.mark;
            Panels.selected[p] += work.sign;
            AddToTotal(p, work.sign, f.size);
        }
    }
    return done;
}
