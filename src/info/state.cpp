// SPDX-License-Identifier: MIT
// The information screens' state and its start values (info/info.h says
// what each field holds).
#include "info/info.h"

info_state Information;

void ResetInfoState() {
    ResetScreenState();
    Information = {};
}
