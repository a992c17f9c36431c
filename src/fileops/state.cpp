// SPDX-License-Identifier: MIT
// The file operations' state and its start values (fileops/fileops.h says
// what each field holds).
#include "fileops/fileops.h"

fileops_state Fileops;

void ResetFileopsState() {
    ResetPanelState();
    Fileops = {};
}
