// The button row of a light-grey dialog (Save, Delete, Cancel, the drive
// letters): every such row looks and moves the same way.
#include "screen/screen.h"

int ServeButtons(int count, const char* const* items, const std::int16_t* line,
                 const std::int16_t* start, const std::int16_t* end, int current) {
    menu_info menu{};
    menu.items_no = static_cast<std::int16_t>(count);
    menu.current = static_cast<std::int16_t>(current);
    menu.items = items;
    menu.line = line;
    menu.start = start;
    menu.end = end;
    menu.norm_bg = 7; // black on light grey, black hot letter
    menu.norm_fg = 0;
    menu.norm_hot = 0;
    menu.hi_bg = 3; // black on cyan
    menu.hi_fg = 0;
    menu.type = 0; // Left and Right move
    return ServeMenu(&menu, 0);
}
