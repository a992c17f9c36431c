// SPDX-License-Identifier: MIT
// Linked into the full edition: every pair the format tables list is
// performed, by the converter named after its two extensions.
#include "shell.h"

extern const bool Full_edition = true;
