// SPDX-License-Identifier: MIT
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
    menu.norm_bg = palette::Dialog_bg; // black on light grey, black hot letter
    menu.norm_fg = palette::Dialog_fg;
    menu.norm_hot = palette::Black;
    // Black on cyan; a monochrome screen shows that in reverse video as it
    // shows the grey dialog itself, so there the chosen button is plain.
    const bool mono = pc::video_get_state().mode == pc::MONO;
    menu.hi_bg = mono ? palette::Black : palette::Cyan;
    menu.hi_fg = mono ? palette::Light_grey : palette::Black;
    menu.type = 0; // Left and Right move
    return ServeMenu(&menu, 0);
}
