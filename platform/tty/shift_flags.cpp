// SPDX-License-Identifier: MIT
// The BIOS shift-flag byte, from whichever source can tell on this
// terminal: the Linux console's shift state, the kitty keyboard protocol's
// key events, or the X server. Elsewhere no modifier is ever seen held.
#include <dlfcn.h>
#include <sys/ioctl.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"
#include "platform/tty/terminal.h"

namespace pc::tty {
namespace {

// BIOS byte at 0040:0017.
constexpr unsigned char Bios_right_shift = 0x01, Bios_left_shift = 0x02, Bios_ctrl = 0x04,
                        Bios_alt = 0x08;

// Linux keyboard shift state bits (KG_* in linux/keyboard.h).
constexpr unsigned Kg_shift = 1u << 0, Kg_altgr = 1u << 1, Kg_ctrl = 1u << 2, Kg_alt = 1u << 3,
                   Kg_shiftl = 1u << 4, Kg_shiftr = 1u << 5, Kg_ctrll = 1u << 6, Kg_ctrlr = 1u << 7;

// --- X11, loaded at run time --------------------------------------------
// The few Xlib entry points we need, declared by hand: no X headers at build time.
using Display = void;
using Window = unsigned long;
using x_error_handler = int (*)(Display*, void*);
using x_io_error_handler = int (*)(Display*);

struct xlib {
    Display* (*open_display)(const char*);
    Window (*default_root_window)(Display*);
    int (*query_pointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned*);
    x_error_handler (*set_error_handler)(x_error_handler);
    x_io_error_handler (*set_io_error_handler)(x_io_error_handler);
};

enum class x_state { untried, working, off };
x_state x_status = x_state::untried;
xlib x{};
Display* x_display = nullptr;
Window x_root = 0;
std::jmp_buf x_escape;
bool x_in_call = false;
std::int64_t x_last_query = -1000;
unsigned char x_last_flags = 0;

int on_x_error(Display*, void*) {
    x_status = x_state::off;
    return 0;
}

// Xlib ends the program when this handler returns: jump out of the call.
int on_x_io_error(Display*) {
    x_status = x_state::off;
    if (x_in_call) std::longjmp(x_escape, 1);
    return 0;
}

bool local_x_display() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    if (std::getenv("WAYLAND_DISPLAY") || std::getenv("SSH_CONNECTION") ||
        std::getenv("SSH_CLIENT") || std::getenv("SSH_TTY"))
        return false;
    return display[0] == ':' || std::strncmp(display, "unix:", 5) == 0;
}

template <class F> bool resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

void start_x11() {
    x_status = x_state::off;
    if (!local_x_display()) return;
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    if (!resolve(library, "XOpenDisplay", x.open_display) ||
        !resolve(library, "XDefaultRootWindow", x.default_root_window) ||
        !resolve(library, "XQueryPointer", x.query_pointer) ||
        !resolve(library, "XSetErrorHandler", x.set_error_handler) ||
        !resolve(library, "XSetIOErrorHandler", x.set_io_error_handler))
        return;
    x.set_error_handler(on_x_error);
    x.set_io_error_handler(on_x_io_error);
    x_display = x.open_display(nullptr);
    if (!x_display) return;
    x_root = x.default_root_window(x_display);
    x_status = x_state::working;
}

} // namespace

unsigned char bios_flags_from_linux(unsigned char kg) {
    unsigned char flags = 0;
    if (kg & (Kg_alt | Kg_altgr)) flags |= Bios_alt;
    if (kg & (Kg_ctrl | Kg_ctrll | Kg_ctrlr)) flags |= Bios_ctrl;
    if (kg & Kg_shiftr) flags |= Bios_right_shift;
    if (kg & Kg_shiftl) flags |= Bios_left_shift;
    if ((kg & Kg_shift) && !(kg & (Kg_shiftl | Kg_shiftr))) flags |= Bios_left_shift;
    return flags;
}

unsigned char bios_flags_from_x11(unsigned mask) {
    unsigned char flags = 0;
    if (mask & 1u) flags |= Bios_left_shift; // ShiftMask
    if (mask & 4u) flags |= Bios_ctrl;       // ControlMask
    if (mask & 8u) flags |= Bios_alt;        // Mod1Mask
    return flags;
}

unsigned char x11_shift_flags() {
    if (x_status == x_state::untried) start_x11();
    if (x_status != x_state::working) return 0;
    // A round trip to the server: not more often than the screen can show it.
    std::int64_t now = now_ms();
    if (now - x_last_query < 15) return x_last_flags;
    x_last_query = now;
    Window root = 0, child = 0;
    int root_x, root_y, win_x, win_y;
    unsigned mask = 0;
    x_in_call = true;
    if (setjmp(x_escape) == 0) {
        if (!x.query_pointer(x_display, x_root, &root, &child, &root_x, &root_y, &win_x, &win_y,
                             &mask))
            mask = 0;
    } else {
        mask = 0;
    }
    x_in_call = false;
    x_last_flags = x_status == x_state::working ? bios_flags_from_x11(mask) : 0;
    return x_last_flags;
}

} // namespace pc::tty

namespace pc {

unsigned char shift_flags() {
    using namespace pc::tty;
    if (!terminal_open()) return 0;
    if (linux_console()) {
        char state = 6; // TIOCLINUX subcode: the shift state
        if (::ioctl(terminal_fd(), TIOCLINUX, &state) == 0)
            return bios_flags_from_linux(static_cast<unsigned char>(state));
        return 0;
    }
    if (kitty_keyboard()) return decoder().kitty_alt_held() ? Shift_alt : 0;
    return x11_shift_flags();
}

} // namespace pc
