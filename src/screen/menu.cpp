// SPDX-License-Identifier: MIT
// The menu engine: draws a menu's items straight into the text page, moves
// the highlight with the cursor keys, and selects by Enter or hot letter.
#include <algorithm>

#include "common/ascii.h"
#include "screen/cells.h"
#include "screen/screen.h"

namespace {

constexpr int Enter = 13, Esc = 27;
constexpr int Max_items = 20;

// Movement keys by direction: 0 horizontal, 1 vertical.
constexpr int prev[2] = {pc::scan::Left, pc::scan::Up};
constexpr int next[2] = {pc::scan::Right, pc::scan::Down};
constexpr int up[2] = {pc::scan::Home, pc::scan::PgUp};
constexpr int down[2] = {pc::scan::End, pc::scan::PgDn};

int DrawNormal(const menu_info& m, int i) {
    return PrintNormal(m.line[i], m.start[i], m.end[i], m.items[i], m.norm_bg, m.norm_fg,
                       m.norm_hot);
}

void DrawHighlight(const menu_info& m, int i) {
    PrintHilighted(m.line[i], m.start[i], m.end[i], m.hi_bg, m.hi_fg);
}

} // namespace

int PrintNormal(int line, int start, int end, const char* text, int bg, int fg, int hot) {
    const int attr = screen_cells::Attr(bg, fg);
    const int hot_attr = screen_cells::Attr(bg, hot);
    int hot_letter = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    for (int x = start; x <= end; ++x) {
        const int c = *p != '\0' ? *p++ : ' ';
        const bool is_hot = hot_letter == 0 && ascii::is_upper(c);
        if (is_hot) hot_letter = c;
        screen_cells::Put(x, line, c, is_hot ? hot_attr : attr);
    }
    return hot_letter;
}

void PrintHilighted(int line, int start, int end, int bg, int fg) {
    const int attr = screen_cells::Attr(bg, fg);
    for (int x = start; x <= end; ++x)
        ChAttr(x, line, attr);
}

int ServeMenu(menu_info* menu, int enhor) {
    const int count = std::min<int>(menu->items_no, Max_items);
    if (count < 1) return -1;
    const int dir = menu->type == 1 ? 1 : 0;
    const bool both_flg = menu->type == -1;
    const auto is = [&](int code, const int(&table)[2]) {
        return code == table[dir] || (both_flg && code == table[1]);
    };

    const saved_console saved = SaveConsole();
    pc::window(1, 1, pc::Screen_cols, pc::Screen_rows);

    int hot_keys[Max_items];
    for (int i = 0; i < count; ++i)
        hot_keys[i] = DrawNormal(*menu, i);
    int work = std::clamp<int>(menu->current, 0, count - 1);
    DrawHighlight(*menu, work);

    const auto move_to = [&](int i) {
        DrawNormal(*menu, work);
        work = i;
        DrawHighlight(*menu, work);
    };

    int key;
    do {
        key = pc::getch();
        if (key != 0) {
            const int upper = ascii::upper(key);
            for (int i = 0; i < count; ++i)
                if (hot_keys[i] != 0 && hot_keys[i] == upper) {
                    move_to(i);
                    key = Enter;
                    break;
                }
            continue;
        }
        const int code = pc::getch();
        if (is(code, prev)) {
            move_to(work == 0 ? count - 1 : work - 1);
        } else if (is(code, next)) {
            move_to(work == count - 1 ? 0 : work + 1);
        } else if (is(code, up)) {
            move_to(0);
        } else if (is(code, down)) {
            move_to(count - 1);
        } else if (enhor == 1 && (code == pc::scan::Left || code == pc::scan::Right)) {
            // Handed back to the menu bar; the caller restores its own window.
            menu->current = static_cast<std::int16_t>(work);
            return code == pc::scan::Left ? -2 : -3;
        }
        key = 0;
    } while (key != Enter && key != Esc);

    menu->current = static_cast<std::int16_t>(work);
    RestoreConsole(saved);
    return key == Esc ? -1 : work;
}
