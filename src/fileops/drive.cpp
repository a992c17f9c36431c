// SPDX-License-Identifier: MIT
// The drive bar: a row of drive-letter buttons from which the user picks
// the drive of one panel; Alt-F1 and Alt-F2 open it for the left and the
// right panel.
#include <array>
#include <cstdio>
#include <cstring>

#include "fileops/fileops.h"

namespace {

constexpr int Max_buttons = 20; // the most items a menu can serve
constexpr int Bar_row = 9;
constexpr int Centre[2] = {20, 60};

struct bar_row_size {
    int min_count, barlen, side;
};
// Wider buttons for few drives; from 11 drives on each is the letter alone.
constexpr std::array<bar_row_size, 5> Bar_sizes = {{
    {11, 0, 2},
    {6, 2, 1},
    {4, 4, 2},
    {3, 6, 3},
    {0, 6, 8},
}};

// The drives of the bar, in letter order: all present ones, or when there
// are more than a menu serves, the Max_buttons nearest `current` (which is
// one of them when present). Returns their number; *highlight is the
// button of `current`, or 0 when it is not listed.
int PickDrives(int current, int* drives, int* highlight) {
    int present[26];
    int count = 0;
    int at = -1;
    for (int d = 0; d < 26; ++d) {
        if (!Fileops.drive_in_use[d]) continue;
        if (d == current) at = count;
        present[count++] = d;
    }
    int first = 0;
    if (count > Max_buttons) {
        int centre = at;
        if (centre < 0) { // not listed: centre on where it would stand
            centre = 0;
            while (centre < count && present[centre] < current)
                ++centre;
        }
        first = centre - Max_buttons / 2;
        if (first > count - Max_buttons) first = count - Max_buttons;
        if (first < 0) first = 0;
        count = Max_buttons;
    }
    for (int i = 0; i < count; ++i)
        drives[i] = present[first + i];
    *highlight = at < 0 ? 0 : at - first;
    return count;
}

} // namespace

drive_bar DriveBarGeometry(int pane, int count) {
    drive_bar bar{};
    for (const bar_row_size& size : Bar_sizes) {
        if (count >= size.min_count) {
            bar.barlen = size.barlen;
            bar.side = size.side;
            break;
        }
    }
    bar.width = (bar.barlen + 2) * count + 2 * bar.side + 6;
    if (pane == 0) {
        bar.l = Centre[0] - bar.width / 2;
        if (bar.l < 3) bar.l = 3;
        bar.r = bar.l + bar.width;
    } else {
        bar.r = Centre[1] + bar.width / 2;
        if (bar.r > 78) bar.r = 78;
        bar.l = bar.r - bar.width;
    }
    return bar;
}

int ChDrive(int pane) {
    // The bar's menu, rebuilt at every call.
    static char buff[Max_buttons][5];
    static const char* text[Max_buttons];
    static std::int16_t line[Max_buttons], start[Max_buttons], stop[Max_buttons];

    const saved_console console = SaveConsole();

    int drives[Max_buttons];
    int highlight = 0;
    const int count = PickDrives(Panels.drive[pane], drives, &highlight);
    if (count == 0) return 0;

    const drive_bar bar = DriveBarGeometry(pane, count);
    for (int i = 0; i < count; ++i) {
        std::snprintf(buff[i], sizeof buff[i], "%*s%c", bar.barlen / 2, "", 'A' + drives[i]);
        text[i] = buff[i];
        line[i] = Bar_row;
        start[i] = static_cast<std::int16_t>(bar.l + bar.side + i * (bar.barlen + 2) + 4);
        stop[i] = static_cast<std::int16_t>(start[i] + bar.barlen);
    }

    SaveRect(bar.l, 6, bar.r + 2, 12);
    MakeTellWindow(bar.l, 6, bar.r, 11, palette::Dialog_bg, palette::Dialog_fg, " Drive letter ");
    pc::window(bar.l + 4, 8, bar.r - 4, 9);
    PutCenterText(1, pane == 0 ? "Choose left drive" : "Choose right drive");

    const int chosen = ServeButtons(count, text, line, start, stop, highlight);

    RestoreRect(bar.l, 6, bar.r + 2, 12);
    RestoreConsole(console);
    if (chosen < 0 || chosen >= count) return 0;

    Panels.error_drive = drives[chosen];
    // Until the drive answers: a drive that is not ready runs the
    // critical-error dialog inside getcwd, which puts the typed drive into
    // Panels.error_drive and fails the call. A drive that never answers leaves the
    // panel as it was.
    const int old_drive = Panels.drive[pane];
    bool read = false;
    for (int attempt = 0; attempt < Max_drive_attempts && !read; ++attempt) {
        Panels.drive[pane] = Panels.error_drive;
        dos::setdisk(Panels.error_drive);
        read = dos::getcwd(Panels.path[pane], Path_len) != nullptr;
    }
    if (!read) { // Panels.path is written only by a read that succeeds
        Panels.drive[pane] = old_drive;
        return 0;
    }
    // A typed letter that names no drive leaves the old one current, and
    // that is the drive whose directory was read.
    Panels.drive[pane] = dos::getdisk();
    std::memcpy(Panels.path_line[pane], Panels.path[pane], Path_len);
    MakePathLine(Panels.path_line[pane]);
    return 1;
}

void LDChange() {
    if (ChDrive(0) == 1) UpdatePane(0);
}

void RDChange() {
    if (ChDrive(1) == 1) UpdatePane(1);
}
