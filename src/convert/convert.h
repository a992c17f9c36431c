// SPDX-License-Identifier: MIT
// Format conversion: convert and move through the external converters, and
// the conversion-format dialog. The format tables are in shell.h.
#pragma once

#include "panels/panels.h"

// --- conversion's state (convert/state.cpp) ------------------------------------
struct convert_state {
    // The drive and directory the program was started in, set at start-up:
    // the configuration file is there, each converter runs there, and the
    // program goes back there at the end.
    int start_drive = 0;
    char start_path[Path_len]{};
    // The target chosen for each source format of each side, an index into
    // the other side's list (the configuration file or SetMine fills it).
    std::int16_t target_of[2][20]{};
};
extern convert_state Conversion;

// --- convert and move (convert/convert.cpp) ------------------------------------
void Convert();
void Move();
// 1 when the file was converted (or the pair is refused), 0 when not, -1
// when the user stopped the converter with Esc.
int DoConvert(file_info* view, int ask, int del);
void cat2path(char* dst, const char* src);

// --- conversion-format dialog (convert/formats_dialog.cpp) ----------------------
void SetFormats(int kind);
void SF_hilight(int src, int kind);
void SF_normal(int src, int kind);
void SF_arrow(int src, int dst);
