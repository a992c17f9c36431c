// SPDX-License-Identifier: MIT
// strupr and strlwr, as the DOS C library has them: in place, ASCII only.
#include "common/ascii.h"
#include "platform/dos.h"

namespace dos {

char* strupr(char* s) {
    for (char* p = s; *p; ++p)
        *p = ascii::upper(*p);
    return s;
}

char* strlwr(char* s) {
    for (char* p = s; *p; ++p)
        *p = ascii::lower(*p);
    return s;
}

} // namespace dos
