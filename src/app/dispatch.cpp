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
constexpr std::array<binding, 22> extended_keys{{
    {0x3B, action::run, Help},         // F1
    {0x3C, action::run, Info},         // F2
    {0x3D, action::demo, nullptr},     // F3
    {0x3E, action::run, Germanv},      // F4
    {0x3F, action::run, Convert},      // F5
    {0x40, action::run, Move},         // F6
    {0x41, action::run, MakeDir},      // F7
    {0x42, action::run, Delete},       // F8
    {0x43, action::run, MainMenu},     // F9
    {0x44, action::quit, nullptr},     // F10
    {0x47, action::run, GoHome},       // Home
    {0x48, action::run, MoveUp},       // Up
    {0x49, action::run, PageUp},       // PgUp
    {0x4F, action::run, GoEnd},        // End
    {0x50, action::run, MoveDown},     // Down
    {0x51, action::run, PageDown},     // PgDn
    {0x52, action::run, ToggleSelect}, // Ins
    {0x5C, action::run, SaveSetUp},    // Shift-F9
    {0x68, action::run, LDChange},     // Alt-F1
    {0x69, action::run, RDChange},     // Alt-F2
    {0x6B, action::run, USAv},         // Alt-F4
    {0x6D, action::run, Rename},       // Alt-F6
}};

// Ordinary keys, by character code.
constexpr std::array<binding, 4> ordinary_keys{{
    {0x09, action::run, Switch},        // Tab
    {0x0D, action::run, ChDirectory},   // Enter
    {0x2B, action::run, SelectGroup},   // +
    {0x2D, action::run, UnselectGroup}, // -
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
