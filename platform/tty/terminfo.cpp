// SPDX-License-Identifier: MIT
// terminfo through ncurses: setupterm, tigetstr, tigetnum.
#include "platform/tty/terminfo.h"

#include <curses.h>
#include <term.h>

namespace pc::tty {

bool terminfo_setup(const char* term, int fd) {
    int error = 0;
    return setupterm(term, fd, &error) == OK;
}

const char* terminfo_string(const char* name) {
    if (cur_term == nullptr) return nullptr;
    char* s = tigetstr(name);
    return s == nullptr || s == reinterpret_cast<char*>(-1) || *s == '\0' ? nullptr : s;
}

int terminfo_number(const char* name) {
    if (cur_term == nullptr) return -1;
    return tigetnum(name);
}

} // namespace pc::tty
