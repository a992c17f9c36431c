// SPDX-License-Identifier: MIT
// The screen toolkit's state and its start values (screen/screen.h says
// what each field holds). Start-up sets both pointers; the toolkit only uses
// them.
#include "screen/screen.h"

screen_state Screen;

void ResetScreenState() {
    Screen = {};
}
