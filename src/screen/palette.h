// SPDX-License-Identifier: MIT
// The colours of the screen, named by what they paint. A colour is one of
// the sixteen text colours; an attribute is background x 16 + foreground,
// where a background keeps only its low three bits (White gives light grey)
// and bit 7 blinks. The values are the shell's look: change none of them.
#pragma once

namespace palette {

// --- the sixteen text colours ---------------------------------------------------
enum colour : int {
    Black,
    Blue,
    Green,
    Cyan,
    Red,
    Magenta,
    Brown,
    Light_grey,
    Dark_grey,
    Light_blue,
    Light_green,
    Light_cyan,
    Light_red,
    Light_magenta,
    Yellow,
    White,
};

constexpr int Attr(int bg, int fg) {
    return ((bg & 7) << 4) | (fg & 0x0F);
}

constexpr int Blink = 0x80;                     // the attribute bit that makes a cell blink
constexpr int Shadow = Attr(Black, Light_grey); // the shadow a sheet casts

// --- panels -------------------------------------------------------------------------
constexpr int Panel = Attr(Blue, Light_cyan);  // entry rows, frame, path line, info row
constexpr int Marked = Attr(Blue, Yellow);     // a selected entry; the selection summary
constexpr int Header = Attr(Blue, Yellow);     // "Name", "Size", "Date", "Time"
constexpr int Panel_bar = Attr(Cyan, Black);   // the cursor bar; the active panel's path
constexpr int Bar_marked = Attr(Cyan, Yellow); // the cursor bar on a selected entry

// --- the menu bar (row 1) and the key bar (row 25) ------------------------------
// Menu bar items: black on cyan, black hot letters; highlighted white on black.
constexpr int Menu_bar = Attr(Cyan, Black);
constexpr int Menu_bar_highlight = Attr(Black, White);
constexpr int Key_number = Attr(Black, Light_grey); // " 1" .. "10"
constexpr int Key_label = Attr(Cyan, Black);        // "Help", "Info", ...

// --- pull-downs, the help and the information index ----------------------------
// A cyan sheet; items white with yellow hot letters, highlighted white on black.
constexpr int Pulldown_sheet = Attr(Cyan, Black); // the sheet and its frame
constexpr int Pulldown = Attr(Cyan, White);
constexpr int Pulldown_hot = Attr(Cyan, Yellow);
constexpr int Pulldown_highlight = Attr(Black, White);

// --- dialogs: light grey windows with black text ----------------------------------
constexpr int Dialog_bg = Light_grey, Dialog_fg = Black;
constexpr int Dialog = Attr(Dialog_bg, Dialog_fg);
constexpr int Button_highlight = Attr(Cyan, Black); // buttons are black on light grey
constexpr int Input_field = Attr(Cyan, Black);      // a name, mask or path being typed

// --- notices: white on red, one " Ok " button --------------------------------------
constexpr int Notice_bg = Red, Notice_fg = White;
constexpr int Notice = Attr(Notice_bg, Notice_fg);
constexpr int Notice_ok_highlight = Attr(White, Black); // shows as black on light grey

// --- cyan windows: help pages and indexes, the conversion-format dialog ----------
constexpr int Cyan_window_bg = Cyan, Cyan_window_fg = Black;
constexpr int Cyan_window = Attr(Cyan_window_bg, Cyan_window_fg);
constexpr int Help_highlight = Attr(Cyan, Yellow);  // a toggled word of a help page
constexpr int Format_highlight = Attr(Cyan, White); // a source format and its targets
constexpr int Format_arrow = Attr(Cyan, Yellow);

// --- the running line (row 24) ---------------------------------------------------
constexpr int Running_line = Attr(Black, Cyan);
constexpr int Running_line_bright = Attr(Black, White); // a lit word; with Blink it blinks

// --- message pages -------------------------------------------------------------------
constexpr int Continue_prompt = Attr(Blue, Yellow); // " Continue... ", on every page

} // namespace palette
