// SPDX-License-Identifier: MIT
// A fresh shell for a test: the virtual console, the screen-save buffer,
// every program-wide state reset; and the platform helpers.
#pragma once

#include "screen/screen.h"
#include "support/platform_fixture.h"

namespace testing_support {

// The start of every test case: the test machine and console, DOS as a new
// process finds it, every program-wide state of the layers this test
// program links (the Reset...State of the highest one), then
// fresh_console. A case runs the same in any order and in one process.
void fresh_shell(int mode = 3);

// Resets the console and points Screen.page and Screen.save_area at it, so
// shell code can draw; the rest of the state stays.
void fresh_console(int mode = 3);

} // namespace testing_support
