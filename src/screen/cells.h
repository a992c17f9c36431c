// SPDX-License-Identifier: MIT
// Direct access to the cells of the visible text page through Screen.page,
// for the few places that write video memory themselves. Positions are
// absolute and 1-based; a position off the screen is ignored.
#pragma once

#include "screen/screen.h"

namespace screen_cells {

inline unsigned char* At(int x, int y) {
    if (Screen.page == nullptr || x < 1 || x > pc::Screen_cols || y < 1 || y > pc::Screen_rows)
        return nullptr;
    return Screen.page + ((y - 1) * pc::Screen_cols + (x - 1)) * 2;
}

inline void Put(int x, int y, int ch, int attr) {
    if (unsigned char* p = At(x, y)) {
        p[0] = static_cast<unsigned char>(ch);
        p[1] = static_cast<unsigned char>(attr);
    }
}

inline void SetAttr(int x, int y, int attr) {
    if (unsigned char* p = At(x, y)) p[1] = static_cast<unsigned char>(attr);
}

using palette::Attr;

} // namespace screen_cells
