// SPDX-License-Identifier: MIT
// Linked into the demonstration edition: it performs the pairs in
// Permitted_pairs only and says "Sorry" for the others.
#include "shell.h"

extern const bool Full_edition = false;
