// SPDX-License-Identifier: MIT
// The one-line editor: insert mode, cursor keys, Backspace and Del. A
// character typed as the very first key replaces the offered text.
#include <algorithm>
#include <cstring>

#include "screen/screen.h"

namespace {

constexpr int Enter = 13, Esc = 27, Backspace = 8, Beep = 7;
constexpr int Work_bytes = 80; // the work copy; the text stays below it

bool Accepted(int key) {
    return key >= 0x21 && key <= 0x7E;
}

} // namespace

int Edit(char* line, int max) {
    max = std::clamp(max, 0, Work_bytes - 1);
    char work[Work_bytes];
    int len = static_cast<int>(strnlen(line, Work_bytes - 1));
    std::memcpy(work, line, static_cast<std::size_t>(len));
    work[len] = '\0';
    int curs = 0;
    bool start_flg = true;

    pc::text_info info;
    pc::gettextinfo(&info);
    const int x0 = info.curx, y0 = info.cury; // the field's first cell

    int key;
    do {
        key = pc::getch();
        if (key == 0) {
            switch (pc::getch()) {
            case pc::scan::Home:
                curs = 0;
                break;
            case pc::scan::Left:
                if (curs > 0) --curs;
                break;
            case pc::scan::Right:
                if (curs < len) ++curs;
                break;
            case pc::scan::End:
                curs = len;
                break;
            case pc::scan::Del:
                if (curs == len) {
                    pc::putch(Beep);
                } else {
                    std::memmove(work + curs, work + curs + 1,
                                 static_cast<std::size_t>(len - curs));
                    --len;
                }
                break;
            default:
                break; // other extended keys mean nothing here
            }
        } else if (key == Backspace) {
            if (curs > 0) {
                --curs;
                std::memmove(work + curs, work + curs + 1, static_cast<std::size_t>(len - curs));
                --len;
            } else {
                pc::putch(Beep);
            }
        } else if (Accepted(key) && len < max) {
            if (start_flg) {
                len = curs = 0;
                work[0] = '\0';
                pc::gotoxy(x0, y0);
                for (int i = 0; i < max; ++i)
                    pc::putch(' ');
            }
            std::memmove(work + curs + 1, work + curs, static_cast<std::size_t>(len - curs + 1));
            work[curs++] = static_cast<char>(key);
            ++len;
        } else if (key != Esc && key != Enter) {
            pc::putch(Beep);
        }

        pc::gotoxy(x0, y0);
        for (int i = 0; i < len; ++i)
            pc::putch(static_cast<unsigned char>(work[i]));
        pc::putch(' ');
        start_flg = false;
        pc::gotoxy(x0 + curs, y0);
    } while (key != Esc && key != Enter);

    std::memcpy(line, work, static_cast<std::size_t>(len) + 1);
    return key == Enter ? 1 : 0;
}
