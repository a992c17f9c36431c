// SPDX-License-Identifier: MIT
// A narrow window on terminfo, so curses' macros stay in one file.
#pragma once

namespace pc::tty {

// Loads the description of `term` for the terminal on `fd`; false when
// terminfo does not know it.
bool terminfo_setup(const char* term, int fd);
// A string capability, or nullptr when the terminal has none.
const char* terminfo_string(const char* name);
// A numeric capability, or -1.
int terminfo_number(const char* name);

} // namespace pc::tty
