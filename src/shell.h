// SPDX-License-Identifier: MIT
// The one shared header of the shell: its records, the handler types, the
// constant tables and how each layer starts over. Each layer's state is one
// struct in that layer's header (Screen, Panels, Fileops, Conversion,
// Information, App), defined in its state.cpp; a field whose value another
// layer knows is set by that one, most at start-up.
//
// Panel and side number: 0 is the left panel and the Apple ][ side, 1 the
// right panel and the MS DOS side.
#pragma once

#include <cstdint>

#include "platform/dos.h"
#include "platform/pc.h"

// --- handlers -------------------------------------------------------------
typedef void slave();
typedef slave* slaveptr;

// --- the panel entry ------------------------------------------------------
struct file_info {
    char name[9];      // name part; ".." for the parent entry
    char ext[4];       // extension without the dot; three blanks when none
    std::int32_t size; // bytes; -1 a sub-directory, -2 the parent entry
    char date[9];      // " 3-01-91"
    char time[7];      // " 9:05a"
    std::uint8_t selected;
};

// --- the menu descriptor ----------------------------------------------------
struct menu_info {
    std::int16_t items_no;     // 1..20
    std::int16_t current;      // highlighted item; written back on every return
    const char* const* items;  // item texts
    const std::int16_t* line;  // screen row of each item
    const std::int16_t* start; // first screen column of each item
    const std::int16_t* end;   // last screen column of each item
    std::int16_t norm_bg, norm_fg, norm_hot;
    std::int16_t hi_bg, hi_fg;
    std::int16_t type; // 0 horizontal, 1 vertical, -1 both
};

constexpr int Max_files = 112; // entries a panel list holds
constexpr int Page_lines = 17; // entry rows of a panel
constexpr int Path_len = 80;   // a path buffer, terminator included
constexpr int Save_area_bytes = 4000;

// --- starting over ----------------------------------------------------------
// Each puts the state of its layer, and of the layers below it, back as it
// is when the program starts, by assigning the layer's struct its defaults
// (the tests start every case with the one of the layer they test;
// ResetShellState covers the whole shell). The platform's own state is the
// platform's (pc::test::reset, dos::init). Anything that outlives a call
// is a field of its layer's struct, with its start value written there.
void ResetScreenState();  // screen/state.cpp
void ResetPanelState();   // panels/state.cpp
void ResetFileopsState(); // fileops/state.cpp
void ResetConvertState(); // convert/state.cpp
void ResetInfoState();    // info/state.cpp
void ResetShellState();   // app/state.cpp

// --- configuration file (app/config.cpp) --------------------------------
extern const char* const Config_name; // "bivt.ini"

// --- screen layout (screen/layout.cpp) -----------------------------------------
extern const char* const Left_title;  // "  Apple ]["
extern const char* const Right_title; // "  MS DOS"
extern const char* const Up_items[4];
extern const std::int16_t Up_line[4];
extern const std::int16_t Up_start[4];
extern const std::int16_t Up_end[4];
extern const char* const Down_items[2][10];
extern const int Pane_left[2];  // 1, 41
extern const int Pane_right[2]; // 40, 80

// --- the extensions each side lists (panels/extensions.cpp) ---------------------
extern const char* const Left_ext[5];  // "adb", "asp", "awp", "gwp", nullptr
extern const char* const Right_ext[6]; // "dbf", "dtf", "txt", "wk1", "wp", nullptr

// --- format tables (convert/formats.cpp) --------------------------------------
extern const char* const Left_ext_means[5];
extern const char* const Right_ext_means[6];
extern const std::int16_t L2R_can[4][6];
extern const std::int16_t R2L_can[5][5];
extern const std::int16_t L2R_default[4];
extern const std::int16_t R2L_default[5];
// The conversions this edition performs: {source side, source index,
// target index}; awp to txt and txt to awp.
struct permitted_pair {
    int side, src, dst;
};
extern const permitted_pair Permitted_pairs[2];
// True for every allowed pair in the full edition, only for Permitted_pairs
// in the demonstration edition.
bool PairPermitted(int side, int src, int dst);

// --- the edition (edition/demo.cpp or edition/full.cpp) --------------------------
// Which edition this program is: defined by the one edition object linked
// with it (bivert links demo.cpp, bivert-full full.cpp), so the same layers serve both.
// The full edition performs every pair of the format tables and words its
// greeting, help and pages for itself.
extern const bool Full_edition;
