// SPDX-License-Identifier: MIT
// The panels' state and its start values (panels/panels.h says what each
// field holds).
#include "panels/panels.h"

panel_state Panels;

void ResetPanelState() {
    ResetScreenState();
    Panels = {};
}
