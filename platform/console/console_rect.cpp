// SPDX-License-Identifier: MIT
// Rectangles of cells in absolute screen coordinates: save, restore and
// block moves. Each returns 1 when done, 0 for a rectangle not on the screen.
#include <cstring>

#include "platform/console/console_internal.h"

namespace pc {

using core::con;

namespace {

bool on_screen(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= con.cols && bottom <= con.rows && left <= right &&
           top <= bottom;
}

unsigned char* cell(int x, int y) {
    return core::active_page() + (y - 1) * core::Row_bytes + (x - 1) * 2;
}

} // namespace

int gettext(int left, int top, int right, int bottom, void* dest) {
    if (!on_screen(left, top, right, bottom)) return 0;
    auto* out = static_cast<unsigned char*>(dest);
    std::size_t row_bytes = static_cast<std::size_t>(right - left + 1) * 2;
    for (int y = top; y <= bottom; ++y, out += row_bytes)
        std::memcpy(out, cell(left, y), row_bytes);
    return 1;
}

int puttext(int left, int top, int right, int bottom, const void* source) {
    if (!on_screen(left, top, right, bottom)) return 0;
    auto* in = static_cast<const unsigned char*>(source);
    std::size_t row_bytes = static_cast<std::size_t>(right - left + 1) * 2;
    for (int y = top; y <= bottom; ++y, in += row_bytes)
        std::memcpy(cell(left, y), in, row_bytes);
    core::touch();
    return 1;
}

int movetext(int left, int top, int right, int bottom, int destleft, int desttop) {
    int destright = destleft + right - left;
    int destbottom = desttop + bottom - top;
    if (!on_screen(left, top, right, bottom) ||
        !on_screen(destleft, desttop, destright, destbottom))
        return 0;
    // Rows are copied in the order that never reads a row already
    // overwritten; memmove handles the overlap inside a row.
    std::size_t row_bytes = static_cast<std::size_t>(right - left + 1) * 2;
    int height = bottom - top + 1;
    if (desttop <= top) {
        for (int i = 0; i < height; ++i)
            std::memmove(cell(destleft, desttop + i), cell(left, top + i), row_bytes);
    } else {
        for (int i = height - 1; i >= 0; --i)
            std::memmove(cell(destleft, desttop + i), cell(left, top + i), row_bytes);
    }
    core::touch();
    return 1;
}

} // namespace pc
