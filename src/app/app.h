// SPDX-License-Identifier: MIT
// The top of the shell: start-up, main loop and shutdown, the configuration
// file, the key dispatcher, the running line and idle timer, the critical-
// error dialog and the menu bar. Only this folder sees every other one.
#pragma once

#include <string_view>

#include "convert/convert.h"
#include "fileops/fileops.h"
#include "info/info.h"

// --- the top's state (app/state.cpp) --------------------------------------------
constexpr int Passes_before_replay = 3; // running-line passes before the pages replay
struct running_line_state {
    std::int32_t next_move_at = 0;          // the clock tick of the next step
    int move_due = 0;                       // 1 when LookWatch found that tick passed
    int next_char = 0;                      // index in Running_line of the next character
    int colour = palette::Running_line;     // the attribute it is written in
    int passes_left = Passes_before_replay; // complete passes before the pages replay
};
constexpr std::int16_t Main_menu_first = 3; // the right-hand panel's title
struct menu_bar_state {
    // The bar item highlighted; each pull-down's and each panel menu's last
    // highlighted item.
    std::int16_t bar_item = Main_menu_first;
    std::int16_t file_item = 0;
    std::int16_t options_item = 0;
    std::int16_t pane_item[2]{};
};
struct app_state {
    int key_bar_shown = -1; // the label set row 25 shows: 0 normal, 1 Alt, -1 not yet drawn
    running_line_state running;
    menu_bar_state menus;
};
extern app_state App;

// --- start-up, main loop and shutdown (app/startup.cpp) ------------------------
// The whole life of the program; returns the exit status.
int BivertMain();
void SetUp();
void GetDrives(const dos::drive_table& table);
void SayGoodBye();
// Ends the program the way F10 does (farewell, cursor, terminal back).
[[noreturn]] void QuitProgram(int status);

// --- configuration file (app/config.cpp) ----------------------------------------
void SetMine();
// Reads Config_name from the current directory; false (and SetMine) when
// it cannot be opened.
bool ReadSetUp();
void SaveSetUp();

// --- key dispatcher (app/dispatch.cpp) ----------------------------------------------
slaveptr Response();
int CorvinKey(int type, int key);
void Corvin();
void Void();

// --- running line and idle timer (app/runline.cpp) ---------------------------------
void LookWatch();
void TimeDispatcher();
void RunLine();
extern const std::string_view Running_line; // the demonstration edition's line

// --- critical-error dialog (app/critical.cpp) --------------------------------------
int DriveFault();

// --- menu bar and pull-downs (app/menubar.cpp) ---------------------------------------
void MainMenu();
int PaneMenu(int pane);
int FileMenu();
int OptMenu();
