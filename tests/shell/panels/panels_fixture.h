// SPDX-License-Identifier: MIT
// A drawn screen with panel lists made by hand, for the drawing, navigation
// and selection tests of the panels.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "panels/panels.h"
#include "support/shell_fixture.h"

namespace panels_testing {

class PanelScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::fresh_shell();
        for (int p = 0; p < 2; ++p) {
            Panels.file_count[p] = Panels.dir_count[p] = Panels.top_entry[p] =
                Panels.cursor_row[p] = Panels.selected[p] = 0;
            Panels.selected_bytes[p] = 0;
            std::strcpy(Panels.path[p], "C:\\");
            std::strcpy(Panels.path_line[p], "C:\\");
        }
        std::strcpy(Panels.mask, "*.*");
        Panels.active = 1;
        MakeScreen();
        Enter(1);
    }

    // Makes panel `pane` the console's window.
    static void Enter(int pane) { pc::window(Pane_left[pane], 2, Pane_right[pane], 23); }

    // Fills panel `pane` with "..", `dirs` - 1 sub-directories D01.. and
    // `files` files f001.txt.. of 100 bytes times their number.
    static void Fill(int pane, int dirs, int files) {
        Panels.file_count[pane] = Panels.dir_count[pane] = 0;
        for (int k = 0; k < dirs; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "D%02d", k);
            Add(pane, k == 0 ? ".." : name, "   ", k == 0 ? -2 : -1);
        }
        for (int k = 1; k <= files; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "f%03d", k);
            Add(pane, name, "txt", 100 * k);
        }
        Panels.top_entry[pane] = Panels.cursor_row[pane] = 0;
    }

    static file_info& Add(int pane, const char* name, const char* ext, std::int32_t size) {
        file_info& f = Panels.files[pane][Panels.file_count[pane]++];
        f = file_info{};
        std::snprintf(f.name, sizeof f.name, "%.8s", name);
        std::snprintf(f.ext, sizeof f.ext, "%.3s", ext);
        f.size = size;
        std::strcpy(f.date, " 3-01-91");
        std::strcpy(f.time, " 9:05a");
        if (size < 0) ++Panels.dir_count[pane];
        return f;
    }

    // Draws panel `pane` in its own window and goes back to the active one.
    static void Show(int pane) {
        Enter(pane);
        ShowFiles(pane);
        Enter(Panels.active);
    }

    // Screen column of panel column `col` (1 to 40).
    static int Col(int pane, int col) { return Pane_left[pane] + col - 1; }

    // The attribute of entry row `r` when all its 38 cells share one, else -1.
    static int RowAttr(int pane, int r) {
        const int y = r + 4;
        const int a = pc::test::attr(Col(pane, 2), y);
        for (int c = 3; c <= 39; ++c)
            if (pc::test::attr(Col(pane, c), y) != a) return -1;
        return a;
    }

    // The 38 characters of entry row `r`, or of window row `wrow` (1 to 22).
    static std::string RowText(int pane, int r) { return WindowRow(pane, r + 3); }
    static std::string WindowRow(int pane, int wrow) {
        return pc::test::row(wrow + 1, Col(pane, 2), Col(pane, 39));
    }
    static std::string Name(int pane, int r) {
        std::string s = RowText(pane, r).substr(0, 8);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }

    // The characters of the whole screen, for "nothing but attributes changed".
    static std::string AllText(int rows_to = 25) {
        std::string s;
        for (int y = 1; y <= rows_to; ++y)
            s += pc::test::row(y);
        return s;
    }
};

} // namespace panels_testing
