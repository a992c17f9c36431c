// SPDX-License-Identifier: MIT
// The key dispatcher: the one place the main loop waits for the keyboard.
// While no key waits it keeps the function-key bar in step with Alt and
// drives the running line; a key is mapped to its handler.
#include <array>

#include "app/app.h"

namespace {

// What a key does: run a handler, or one of the two commands served inside
// the dispatcher itself.
enum class action { run, demo, quit };

struct binding {
    int code;
    action what;
    slaveptr handler;
};

// Extended keys, by scan code.
using namespace pc::scan;
constexpr int Shift_F9 = Shift_F1 + 8, Alt_F2 = Alt_F1 + 1, Alt_F4 = Alt_F1 + 3,
              Alt_F6 = Alt_F1 + 5;
constexpr std::array<binding, 22> extended_keys{{
    {F1, action::run, Help},          {F2, action::run, Info},
    {F3, action::demo, nullptr},      {F4, action::run, Germanv},
    {F5, action::run, Convert},       {F6, action::run, Move},
    {F7, action::run, MakeDir},       {F8, action::run, Delete},
    {F9, action::run, MainMenu},      {F10, action::quit, nullptr},
    {Home, action::run, GoHome},      {Up, action::run, MoveUp},
    {PgUp, action::run, PageUp},      {End, action::run, GoEnd},
    {Down, action::run, MoveDown},    {PgDn, action::run, PageDown},
    {Ins, action::run, ToggleSelect}, {Shift_F9, action::run, SaveSetUp},
    {Alt_F1, action::run, LDChange},  {Alt_F2, action::run, RDChange},
    {Alt_F4, action::run, USAv},      {Alt_F6, action::run, Rename},
}};

// Ordinary keys, by character code.
constexpr std::array<binding, 4> ordinary_keys{{
    {'\t', action::run, Switch},
    {'\r', action::run, ChDirectory},
    {'+', action::run, SelectGroup},
    {'-', action::run, UnselectGroup},
}};

// Row 0: scan codes of extended keys, row 1: ordinary keys (Ctrl-O, Ctrl-U);
// a 0 ends a row.
constexpr int corvinkeys[2][4] = {{0, 0, 0, 0}, {15, 21, 0, 0}};

template <std::size_t N>
slaveptr Dispatch(const std::array<binding, N>& table, int type, int code) {
    for (const binding& b : table) {
        if (b.code != code) continue;
        switch (b.what) {
        case action::run:
            return b.handler;
        case action::demo:
            while (Advertisement() == 0) {}
            return Void;
        case action::quit:
            return QuitAcknoledgement() == 1 ? nullptr : Void;
        }
    }
    return CorvinKey(type, code) ? Corvin : Void;
}

} // namespace

int CorvinKey(int type, int key) {
    for (int k = 0; corvinkeys[type][k] != 0; ++k)
        if (corvinkeys[type][k] == key) return 1;
    return 0;
}

void Corvin() {
    SayAlas(" Cannot ! ", "I am not the Corvin Commander.", palette::Notice_bg, palette::Notice_fg);
}

void Void() {}

slaveptr Response() {
    while (!pc::kbhit()) {
        const bool alt = (pc::shift_flags() & pc::Shift_alt) != 0;
        if (alt && App.key_bar_shown != 1) {
            MakeDownMenu(1);
            App.key_bar_shown = 1;
        } else if (!alt && App.key_bar_shown != 0) {
            MakeDownMenu(0);
            App.key_bar_shown = 0;
        }
        LookWatch();
        TimeDispatcher();
        pc::idle();
    }
    App.running.passes_left = 4;

    const int key = pc::getch();
    if (key == 0) return Dispatch(extended_keys, 0, pc::getch());
    return Dispatch(ordinary_keys, 1, key);
}
