// SPDX-License-Identifier: MIT
// Conversion's state and its start values (convert/convert.h says what
// each field holds).
#include "convert/convert.h"

convert_state Conversion;

void ResetConvertState() {
    ResetPanelState();
    Conversion = {};
}
