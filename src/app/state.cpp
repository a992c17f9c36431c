// SPDX-License-Identifier: MIT
// Every piece of the shell's state as the program starts: the layers
// below, then the top's own (key bar, menu bar, running line; app/app.h
// says what each field holds).
#include "app/app.h"

app_state App;

void ResetShellState() {
    ResetFileopsState();
    ResetConvertState();
    ResetInfoState();
    App = {};
}
