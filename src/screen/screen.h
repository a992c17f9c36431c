// SPDX-License-Identifier: MIT
// The text-screen toolkit: fixed layout and drawing primitives, message
// windows, the line editor and the generic menu engine. Positions are
// 1-based; see each group for absolute or window-relative coordinates.
#pragma once

#include "screen/palette.h"
#include "shell.h"

// --- the toolkit's state (screen/state.cpp); start-up sets both pointers -------
struct screen_state {
    unsigned char* page = nullptr;      // the visible text page, written directly
    unsigned char* save_area = nullptr; // Save_area_bytes where a pop-up saves what it covers
};
extern screen_state Screen;

// --- cursor (screen/cursor.cpp) --------------------------------------------
void CursorOff(); // video BIOS cursor shape 0x20, 0x20
void CursorOn();  // shape 7, 8

// --- layout and drawing primitives (screen/layout.cpp, screen/draw.cpp) ------
void MakeScreen();
void MakeUpMenu();
void MakeDownMenu(int kind);
void MakePane(int pane);
void ClearPane(int kind);
void MakeFrame(int type);                      // 0 single, 1 double, on the current window's edge
void HLine(int row, int startcol, int fincol); // window-relative
void VLine(int col, int startrow, int finrow); // window-relative
void ChAttr(int col, int row, int attr);       // absolute
void ChLineAttr(int y, int x1, int len, int attr);                     // window-relative
void MakeSheet(int left, int top, int right, int bottom, int bkcolor); // absolute
void Shadow(int x, int y);                                             // absolute

// Saving and restoring a screen rectangle (absolute) in Screen.save_area.
void SaveRect(int left, int top, int right, int bottom);
void RestoreRect(int left, int top, int right, int bottom);
// The console window and attribute a dialog restores on exit.
struct saved_console {
    pc::text_info info;
};
saved_console SaveConsole();
void RestoreConsole(const saved_console& s);

// --- message windows (screen/windows.cpp) -----------------------------------
void MakeTellWindow(int left, int top, int right, int bottom, int bg, int fg, const char* title);
void PutCenterText(int line, const char* text);
int PrintCenterText(int line, const char* text, int nc, int hc, int type);
void SayAlas(const char* title, const char* message, int bg, int fg);
int Adv(const char* title, const char* message, int bg, int fg, int hifg, int delayf);
// Adds to the notice text `message` (a buffer of `size` bytes) a last line
// saying why: `why`, cut with "..." where it is wider than a notice window
// can be on the screen; nothing when `why` is empty.
void AddCause(char* message, std::size_t size, const char* why);
int QuitAcknoledgement();

// Geometry of SayAlas and Adv, from the message.
struct message_geometry {
    int lines, width;             // lines and W
    int left, top, right, bottom; // the window
};
message_geometry MessageGeometry(const char* message);

// --- line editor (screen/editor.cpp) --------------------------------------------
int Edit(char* line, int max);

// --- menu engine (screen/menu.cpp) --------------------------------------------
int ServeMenu(menu_info* menu, int enhor);
int PrintNormal(int line, int start, int end, const char* text, int bg, int fg, int hot);
void PrintHilighted(int line, int start, int end, int bg, int fg);

// --- button rows (screen/buttons.cpp) -------------------------------------------
// Serves `count` buttons of a light-grey dialog with ServeMenu: black on
// light grey with a black hot letter, black on cyan highlighted, Left and
// Right move; `current` is highlighted first. ServeMenu's result.
int ServeButtons(int count, const char* const* items, const std::int16_t* line,
                 const std::int16_t* start, const std::int16_t* end, int current);

// --- the name prompt (screen/name_prompt.cpp) ------------------------------------
// A window titled `title` asking `verb "oldname" to` with `name` (at most
// 8 characters, in and out) in a field followed by "." and `ext`, edited
// with Edit. 1 after Enter, 0 after Esc.
int AskName(const char* title, const char* verb, const char* oldname, const char* ext, char* name);
