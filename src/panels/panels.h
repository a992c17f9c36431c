// SPDX-License-Identifier: MIT
// The file panels: the model and directory scan, drawing, navigation, and
// selection by wildcard mask. Everything works on the program-wide panel
// state, Panels.
#pragma once

#include "screen/screen.h"

// --- the panels' state (panels/state.cpp) ------------------------------------
// Everything the two panels hold, indexed by panel number where it is an
// array. Each field starts as the program starts, so `Panels = {}` puts the
// whole layer back (ResetPanelState).
struct panel_state {
    file_info files[2][Max_files]{};  // the two entry lists: directories first, then files
    int file_count[2]{};              // entries in each list
    int dir_count[2]{};               // its first entries that are directories, ".." included
    int top_entry[2]{};               // the entry on the first of the panel's Page_lines rows
    int cursor_row[2]{};              // the entry row (0 to Page_lines - 1) of the cursor
    int active = 1;                   // the panel with the cursor (the right one at start)
    int selected[2]{};                // selected entries
    std::int32_t selected_bytes[2]{}; // their sizes added up
    char mask[14] = "*.*";            // the group selection's wildcard mask
    int drive[2]{};                   // each panel's drive, 0 for A:
    char path[2][Path_len]{};         // each panel's directory, "C:\AW"
    char path_line[2][Path_len]{};    // the same cut to fit the path line
    // The drive the critical-error dialog names and replaces; -1: a failing
    // drive shows no dialog. Panel reading and the drive bar arm it.
    int error_drive = 0;
    // True when the last GetFiles of the panel found more qualifying entries
    // than a list holds (the panel keeps the first Max_files in list order).
    bool overflowed[2]{};
    // The directory of each panel whose overflow notice was shown: it comes
    // once for each directory the panel shows, not again for every re-read
    // of it (after each conversion into it, say).
    char overflow_noticed[2][Path_len]{};
    bool scan_dropped = false;   // set by PutToList when a full list had to drop an entry
    bool scan_low_chars = false; // set by PutToList when a kept name sorts before the dot
};
extern panel_state Panels;

// --- model and scan (panels/model.cpp, panels/scan.cpp) -----------------------
void GetFiles(int kind);
void PutToList(const dos::ffblk* file, file_info* list, int gr, int* i);
int FindFile(int pane, int kind, const char* filename);
void TuneView(int pane, int number);
void MakePathLine(char* path);
// Attempts at entering a drive (the panel read, the drive bar) before giving
// up. Each failed attempt on a drive that is not ready waits for the user in
// the critical-error dialog, so the bound only matters when no dialog runs.
constexpr int Max_drive_attempts = 1000;

// --- drawing (panels/draw.cpp) -------------------------------------------------
void UpdatePane(int kind);
void ShowFiles(int kind);
void ShowOneLine(int line, const file_info* view);
void ShowOneFile(int line, const file_info* view);
void PrintCurrent(int kind);
void ShowPathLine(int pane);
void ChPathAttr(int pane, int attr);
// The size column text for a file: 8 characters, whole kilobytes with K (or
// megabytes with M) when the byte count has more than 8 digits.
void FormatSize(char* out9, std::int32_t size);

// --- navigation (panels/navigate.cpp) -----------------------------------------
void Switch();
void MoveUp();
void MoveDown();
void GoHome();
void GoEnd();
void PageUp();
void PageDown();

// --- selection and masks (panels/select.cpp, panels/mask.cpp) ------------------
void ToggleSelect();
void SelectGroup();
void UnselectGroup();
void MakeSelectPad(const char* title, const char* subttl);
void SelectNotFound(const char* title);
int SelOrUns(int workkind);
void NormalizeMask(char* mask);
int FitMask(char* pattern, const char* sample);
int Matches(const char** sample, const char** pattern);
