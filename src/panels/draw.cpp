// SPDX-License-Identifier: MIT
// Putting the panel lists on the screen: the entry rows, the info row, the
// path line in the top border, and in the active panel the cursor bar and
// the highlighted path. Everything is drawn in the current console window,
// which is the window of the panel being drawn.
#include <cstdio>
#include <cstring>

#include "panels/panels.h"

namespace {

using palette::Bar_marked;
using palette::Marked;
constexpr int Plain = palette::Panel;
constexpr int Bar = palette::Panel_bar;

constexpr char Vbar = static_cast<char>(179);
constexpr char Arrow_right = static_cast<char>(16);
constexpr char Arrow_left = static_cast<char>(17);

constexpr int Path_shown = 36; // the most of Panels.path_line the border holds

int PathLength(int pane) {
    const int len = static_cast<int>(std::strlen(Panels.path_line[pane]));
    return len > Path_shown ? Path_shown : len;
}

// The size column of a row: the file's size, or the directory mark.
void SizeText(char* out, std::size_t cap, const file_info* view, char tail) {
    if (view->size == -2) {
        std::snprintf(out, cap, "%cUP--DIR%c%c", Arrow_right, Arrow_left, tail);
    } else if (view->size == -1) {
        std::snprintf(out, cap, "%cSUB-DIR%c%c", Arrow_right, Arrow_left, tail);
    } else {
        char digits[9];
        FormatSize(digits, view->size);
        std::snprintf(out, cap, " %s%c", digits, tail);
    }
}

} // namespace

void FormatSize(char* out9, std::int32_t size) {
    const unsigned long bytes = size < 0 ? 0UL : static_cast<unsigned long>(size);
    if (bytes < 100000000UL) {
        // The modulo tells the compiler what the branch already knows:
        // eight digits at most.
        std::snprintf(out9, 9, "%8lu", bytes % 100000000UL);
    } else if (bytes / 1024 < 10000000UL) {
        std::snprintf(out9, 9, "%7luK", bytes / 1024);
    } else {
        std::snprintf(out9, 9, "%7luM", bytes / (1024UL * 1024UL));
    }
}

void ShowOneLine(int line, const file_info* view) {
    pc::textattr(view->selected == 1 ? Marked : Plain);
    char size[16];
    SizeText(size, sizeof size, view, Vbar);
    pc::gotoxy(2, line + 3);
    pc::cprintf("%-8s %-3s%c%s%8s%c%6s", view->name, view->ext, Vbar, size, view->date, Vbar,
                view->time);
}

void ShowOneFile(int line, const file_info* view) {
    pc::textattr(view->selected == 1 ? Marked : Plain);
    char size[16];
    SizeText(size, sizeof size, view, ' ');
    pc::gotoxy(2, line + 3);
    pc::cprintf("%-8s %-3s %s%8s %6s", view->name, view->ext, size, view->date, view->time);
}

void PrintCurrent(int kind) {
    if (Panels.file_count[kind] == 0) return;
    pc::text_info before;
    pc::gettextinfo(&before);

    if (Panels.selected[kind] == 0) {
        pc::textattr(Plain);
        ShowOneFile(18, &Panels.files[kind][Panels.top_entry[kind] + Panels.cursor_row[kind]]);
    } else {
        pc::textattr(Marked);
        // The total is kept modulo 2^32 so that selecting and unselecting
        // always cancel; it reads as an unsigned count of bytes.
        const unsigned long total = static_cast<std::uint32_t>(Panels.selected_bytes[kind]);
        const unsigned count = static_cast<unsigned>(Panels.selected[kind]);
        const char* plural = count == 1 ? "" : "s";
        char text[64];
        std::snprintf(text, sizeof text, "%lu bytes in %u selected file%s", total, count, plural);
        // The info row holds 37 characters of centred text; a longer
        // summary gives the total in kilobytes.
        if (std::strlen(text) >= 38)
            std::snprintf(text, sizeof text, "%luK in %u selected file%s", total / 1024, count,
                          plural);
        PutCenterText(21, text);
    }
    pc::textattr(before.attribute);
}

void ShowPathLine(int pane) {
    char line[39];
    std::memset(line, 205, 38);
    line[12] = line[22] = line[31] = static_cast<char>(209);
    line[38] = '\0';

    const int len = PathLength(pane);
    const int at = (Path_shown - len) / 2;
    line[at] = ' ';
    std::memcpy(line + at + 1, Panels.path_line[pane], static_cast<std::size_t>(len));
    line[at + 1 + len] = ' ';

    pc::text_info before;
    pc::gettextinfo(&before);
    pc::window(Pane_left[pane], 2, Pane_right[pane], 4);
    pc::gotoxy(2, 1);
    pc::cputs(line);
    pc::window(before.winleft, before.wintop, before.winright, before.winbottom);
}

void ChPathAttr(int pane, int attr) {
    const int len = PathLength(pane);
    pc::text_info before;
    pc::gettextinfo(&before);
    pc::window(Pane_left[pane], 2, Pane_right[pane], 4);
    ChLineAttr(1, (38 - len) / 2 + 1, len + 2, attr);
    pc::window(before.winleft, before.wintop, before.winright, before.winbottom);
}

void ShowFiles(int kind) {
    int r = 0;
    for (; r < Page_lines && Panels.top_entry[kind] + r < Panels.file_count[kind]; ++r)
        ShowOneLine(r, &Panels.files[kind][Panels.top_entry[kind] + r]);

    pc::textattr(Plain);
    for (; r < Page_lines; ++r) {
        pc::gotoxy(2, r + 3);
        pc::cprintf("            %c         %c        %c      ", Vbar, Vbar, Vbar);
    }

    if (Panels.file_count[kind] > 0) {
        PrintCurrent(kind);
    } else {
        pc::textattr(Plain);
        pc::gotoxy(2, 21);
        pc::cprintf("%38s", "");
        pc::gotoxy(3, 21);
        pc::cputs("No directories and known files.  ");
    }

    pc::textattr(Plain);
    ShowPathLine(kind);

    if (kind == Panels.active) {
        ChPathAttr(kind, Bar);
        if (Panels.file_count[kind] > 0) {
            const file_info& cur =
                Panels.files[kind][Panels.top_entry[kind] + Panels.cursor_row[kind]];
            ChLineAttr(Panels.cursor_row[kind] + 3, 2, 38, cur.selected == 1 ? Bar_marked : Bar);
        }
    }
}

void UpdatePane(int kind) {
    const saved_console saved = SaveConsole();
    pc::window(Pane_left[kind], 2, Pane_right[kind], 23);
    ClearPane(kind);
    GetFiles(kind);
    ShowFiles(kind);
    RestoreConsole(saved);
}
