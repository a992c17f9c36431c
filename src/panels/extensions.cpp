// SPDX-License-Identifier: MIT
// The extensions of the files each side lists, in the order of the format
// tables (convert/formats.cpp): a panel shows only files of its side's
// formats.
#include "shell.h"

extern const char* const Left_ext[5] = {"adb", "asp", "awp", "gwp", nullptr};
extern const char* const Right_ext[6] = {"dbf", "dtf", "txt", "wk1", "wp", nullptr};
