// SPDX-License-Identifier: MIT
// Help and information screens: the help browser, the information index,
// the greeting and the demonstration slide show.
#pragma once

#include "screen/screen.h"

// --- the information screens' state (info/state.cpp) ---------------------------
struct info_state {
    pc::text_info console_at_start{}; // saved at start-up, given back by the farewell
    std::int16_t help_item = 0;       // the help index opens on the item last chosen
    std::int16_t index_item = 0;      // and so does the information index
};
extern info_state Information;

// --- help (info/help.cpp) -----------------------------------------------------
void Help();
int HelpPage(int page);
void WriteHelp(int x, int y, int page);

// --- information pages (info/pages.cpp, info/index.cpp, info/greet.cpp) ----------
void Info();
int WhoAmI(int delay);
int DiskTour(int delay);
int German(int delay);
int USA(int delay);
void Germanv();
void USAv();
void Inf_maker();
void Inf_product();
void Inf_pformats();
void Inf_pextra();
void Inf_pcontrol();
void Inf_pdemo();
void Inf_disk();
void Inf_dformats();
void Inf_dfeatures();
void Inf_dcompare();
int Advertisement();
void Greet();
// Greet's last step: the banner scrolled in from the right on row 24, in
// the console's current window and attribute.
void ScrollBanner();
// The 33-character banner Greet scrolls in on row 24 (last four blank).
extern const char Banner[34];
