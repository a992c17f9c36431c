// SPDX-License-Identifier: MIT
// Message windows: the framed window every pop-up is built from, centred
// and typed-out lines, the notice with its Ok button, the message page and
// the quit confirmation.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "screen/screen.h"

namespace {

constexpr int Esc = 27;
constexpr unsigned char Highlight_toggle = 8;

// Room for one message line; a longer line is cut here, still too wide for
// any window, so it is not written.
constexpr int Line_room = 128;

// Copies line `j` (from 1) of `message` into `out`.
void MessageLine(const char* message, int j, char (&out)[Line_room]) {
    const char* p = message;
    for (int k = 1; k < j && p != nullptr; ++k) {
        p = std::strchr(p, '\n');
        if (p != nullptr) ++p;
    }
    int n = 0;
    if (p != nullptr)
        while (p[n] != '\0' && p[n] != '\n' && n < Line_room - 1) {
            out[n] = p[n];
            ++n;
        }
    out[n] = '\0';
}

// Reads one key, and the scan code after the 0 of an extended key; returns
// the first code.
int ReadKey() {
    const int key = pc::getch();
    if (key == 0) pc::getch();
    return key;
}

// Reads what was typed meanwhile: true for Esc, anything else is dropped.
bool TypedAhead() {
    while (pc::kbhit())
        if (ReadKey() == Esc) return true;
    return false;
}

// The typing click: five short tones, rising.
void Click(bool highlighted) {
    for (unsigned hertz = 8000; hertz < 12000; hertz += 800) {
        pc::sound(highlighted ? hertz * 3 / 2 : hertz);
        pc::delay(2);
        pc::nosound();
        pc::delay(1);
    }
}

// Opens the window of a notice or message page and leaves the current
// window on its text area.
message_geometry OpenMessageWindow(const char* title, const char* message, int bg, int fg) {
    const message_geometry g = MessageGeometry(message);
    SaveRect(g.left, g.top, g.right + 2, g.bottom + 1);
    MakeTellWindow(g.left, g.top, g.right, g.bottom, bg, fg, title);
    pc::window(g.left + 4, g.top + 2, g.right - 4, g.bottom - 2);
    return g;
}

void CloseMessageWindow(const message_geometry& g, const saved_console& saved) {
    RestoreRect(g.left, g.top, g.right + 2, g.bottom + 1);
    RestoreConsole(saved);
}

const char* const Ok_item[1] = {" Ok "};
const char* const Quit_items[2] = {" Yes", " No "};
constexpr std::int16_t Quit_line[2] = {9, 9};
constexpr std::int16_t Quit_start[2] = {34, 40};
constexpr std::int16_t Quit_end[2] = {38, 43};

} // namespace

message_geometry MessageGeometry(const char* message) {
    message_geometry g{};
    g.lines = 1;
    int width = 0, longest = 0;
    bool first = true;
    for (const char* p = message;; ++p) {
        if (*p == '\n' || *p == '\0') {
            longest = std::max(longest, width + (first ? 1 : 0));
            if (*p == '\0') break;
            ++g.lines;
            width = 0;
            first = false;
        } else {
            ++width;
        }
    }
    g.width = longest;
    g.left = (80 - g.width) / 2 - 5;
    g.right = g.left + g.width + 10;
    g.top = (25 - g.lines) / 2 - 2;
    g.bottom = g.top + g.lines + 4;
    return g;
}

void MakeTellWindow(int left, int top, int right, int bottom, int bg, int fg, const char* title) {
    MakeSheet(left, top, right, bottom, bg);
    pc::window(left + 3, top + 1, right - 3, bottom - 1);
    pc::textbackground(bg);
    pc::textcolor(fg);
    MakeFrame(1);
    const int column = (right - left - 4 - static_cast<int>(std::strlen(title))) / 2 + 1;
    pc::gotoxy(std::max(column, 1), 1);
    pc::cputs(title);
}

void PutCenterText(int line, const char* text) {
    pc::text_info info;
    pc::gettextinfo(&info);
    const int field = info.winright - info.winleft - 1;
    const int len = static_cast<int>(std::strlen(text));
    if (len >= field) return;
    char out[pc::Screen_cols + 1];
    const int lead = (field - len) / 2;
    std::memset(out, ' ', static_cast<std::size_t>(field));
    std::memcpy(out + lead, text, static_cast<std::size_t>(len));
    out[field] = '\0';
    pc::gotoxy(2, line);
    pc::cputs(out);
}

int PrintCenterText(int line, const char* text, int nc, int hc, int type) {
    pc::text_info info;
    pc::gettextinfo(&info);
    const int width = info.winright - info.winleft + 1;
    int colour = nc;
    pc::textcolor(colour);
    if (static_cast<int>(std::strlen(text)) >= width) return 0;
    pc::gotoxy(3, line);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == Highlight_toggle) {
            colour = nc + hc - colour;
            pc::textcolor(colour);
        } else {
            pc::putch(*p);
        }
        if (type == 1) {
            if (*p >= 0x21 && *p <= 0x7E) Click(colour != nc);
            pc::delay(50);
            if (TypedAhead()) return 1;
        }
    }
    // Written at once, the line is looked at as a whole: asking the keyboard
    // after every byte would cost a wait per byte on a real terminal.
    return type != 1 && TypedAhead() ? 1 : 0;
}

void SayAlas(const char* title, const char* message, int bg, int fg) {
    const saved_console saved = SaveConsole();
    const message_geometry g = OpenMessageWindow(title, message, bg, fg);
    char text[Line_room];
    for (int j = 1; j <= g.lines; ++j) {
        MessageLine(message, j, text);
        PutCenterText(j, text);
    }

    std::int16_t row[1] = {static_cast<std::int16_t>(g.bottom - 2)};
    std::int16_t first[1] = {static_cast<std::int16_t>((g.right - g.left - 4) / 2 + g.left + 1)};
    std::int16_t last[1] = {static_cast<std::int16_t>(first[0] + 3)};
    using namespace palette;
    menu_info ok{1, 0, Ok_item, row, first, last, Red, White, Black, White, Black, 0};
    ServeMenu(&ok, 0);

    CloseMessageWindow(g, saved);
}

void AddCause(char* message, std::size_t size, const char* why) {
    if (!why || !*why) return;
    // MessageGeometry's window for a line this wide, with its shadow, just
    // fits on the screen.
    constexpr int widest = 66;
    const std::size_t used = std::strlen(message);
    if (used + 1 >= size) return;
    const int len = static_cast<int>(std::strlen(why));
    if (len <= widest)
        std::snprintf(message + used, size - used, "\n%s", why);
    else
        std::snprintf(message + used, size - used, "\n%.*s...", widest - 3, why);
}

int Adv(const char* title, const char* message, int bg, int fg, int hifg, int delayf) {
    const saved_console saved = SaveConsole();
    const message_geometry g = OpenMessageWindow(title, message, bg, fg);
    int stopped = 0;
    char text[Line_room];
    for (int j = 1; j <= g.lines && !stopped; ++j) {
        MessageLine(message, j, text);
        stopped = PrintCenterText(j, text, fg, hifg, delayf);
    }

    if (!stopped) {
        // " Continue... " on the last row, cut short rather than wrap or
        // scroll in a narrow window.
        static constexpr char prompt[] = " Continue... ";
        pc::text_info info;
        pc::gettextinfo(&info);
        const int width = info.winright - info.winleft + 1;
        const int column = std::max((g.right - g.left - 14) / 2 - 1, 1);
        const int room = std::clamp(width - column, 0, static_cast<int>(sizeof prompt - 1));
        pc::textattr(palette::Continue_prompt);
        pc::gotoxy(column, g.lines + 1);
        pc::cprintf("%.*s", room, prompt);
        if (delayf == 1) {
            // 500 steps of 10 ms; the clock bounds it too, since asking the
            // keyboard takes time of its own on a real terminal.
            const std::int32_t since = pc::clock();
            for (int step = 0; step < 500 && !pc::kbhit() && pc::clock() - since < 91; ++step)
                pc::delay(10);
            if (pc::kbhit()) ReadKey();
        } else {
            ReadKey();
        }
    }

    CloseMessageWindow(g, saved);
    return stopped;
}

int QuitAcknoledgement() {
    const saved_console saved = SaveConsole();
    pc::window(1, 1, pc::Screen_cols, pc::Screen_rows);
    SaveRect(14, 6, 67, 12);
    pc::textbackground(palette::White);
    pc::textcolor(palette::Black);
    MakeSheet(14, 6, 65, 11, palette::White);
    pc::window(17, 7, 62, 10);
    MakeFrame(1);
    pc::gotoxy(13, 1);
    pc::cputs(" The Bivert  1.0 ");
    pc::gotoxy(3, 2);
    pc::cputs("Do you want to quit the Bivert ?");

    using namespace palette;
    menu_info quit{2,          0,     Quit_items, Quit_line, Quit_start, Quit_end,
                   Light_grey, Black, Black,      Cyan,      Black,      0};
    const int answer = ServeMenu(&quit, 0);

    RestoreRect(14, 6, 67, 12);
    RestoreConsole(saved);
    return answer == 0 ? 1 : 0;
}
