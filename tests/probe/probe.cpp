// SPDX-License-Identifier: MIT
// The terminal probe. Rows:
//   1  PROBE and the video mode
//   2  glyphs: box drawing, arrows, faces, shades, bullet, house, e acute
//   3  foreground colours 0..15 on black ('#')
//   4  background colours 0..7 with white ('#'), then blinking yellow on blue
//   5  N U B R I in grey, blue, white, black on grey, black on black (the
//      attributes a monochrome screen tells apart)
//   10 KEY <code> [<scan>]    the last key read
//   11 COUNT <n>              keys read so far
//   12 ALT <0|1>              bit 3 of the shift flags
// Keys: q or Esc twice quits; X calls exit(3); A aborts; E writes to
// standard error; D waits 300 ms with delay; B rings the bell.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"

namespace {

unsigned char* cells() {
    return pc::video_memory(pc::console::mode() == pc::MONO ? pc::Mono_segment : pc::Colour_segment,
                            0);
}

void put(int x, int y, const char* text, unsigned char attribute = 0x07) {
    unsigned char* p = cells() + ((y - 1) * 80 + x - 1) * 2;
    for (; *text && x <= 80; ++text, ++x, p += 2) {
        p[0] = static_cast<unsigned char>(*text);
        p[1] = attribute;
    }
}

void put_row(int y, const char* text) {
    char line[81];
    std::snprintf(line, sizeof line, "%-80s", text);
    put(1, y, line);
}

} // namespace

int main() {
    pc::open_terminal();
    pc::video_set_cursor_shape(0x20, 0);
    char line[81];
    std::snprintf(line, sizeof line, "PROBE MODE %d", pc::console::mode());
    put(1, 1, line);
    put(1, 2,
        "\xDA\xC4\xBF\xB3\xC0\xD9\xC9\xCD\xBB\xBA\xC8\xBC\x10\x11\x01\x02\x1E\x1F\xB0\xB1\xB2\xDB"
        "\x07\x7F\x82");
    for (int c = 0; c < 16; ++c)
        put(1 + c, 3, "#", static_cast<unsigned char>(c));
    for (int c = 0; c < 8; ++c)
        put(1 + c, 4, "#", static_cast<unsigned char>(c << 4 | 15));
    put(10, 4, "B", 0x9E);
    const unsigned char mono[] = {0x07, 0x01, 0x0F, 0x70, 0x00};
    for (int i = 0; i < 5; ++i)
        put(1 + i, 5, &"N\0U\0B\0R\0I"[i * 2], mono[i]);
    put_row(10, "KEY none");
    put_row(11, "COUNT 0");

    int count = 0, last = -1, alt = -1;
    for (;;) {
        if (!pc::kbhit()) {
            int now = (pc::shift_flags() & pc::Shift_alt) ? 1 : 0;
            if (now != alt) {
                alt = now;
                std::snprintf(line, sizeof line, "ALT %d", alt);
                put_row(12, line);
            }
            pc::idle();
            continue;
        }
        int key = pc::getch();
        if (key == 0) {
            std::snprintf(line, sizeof line, "KEY 0 %d", pc::getch());
        } else {
            std::snprintf(line, sizeof line, "KEY %d", key);
        }
        put_row(10, line);
        std::snprintf(line, sizeof line, "COUNT %d", ++count);
        put_row(11, line);
        if (key == 'q' || (key == 27 && last == 27)) break;
        last = key;
        switch (key) {
        case 'X':
            std::exit(3);
        case 'A':
            std::abort();
        case 'E':
            std::fputs("probe: a message on standard error\n", stderr);
            break;
        case 'D':
            pc::delay(300);
            break;
        case 'B':
            pc::putch(7);
            break;
        default:
            break;
        }
    }
    pc::close_terminal();
    std::puts("probe: done");
    return 0;
}
