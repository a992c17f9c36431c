// SPDX-License-Identifier: MIT
// Timer ticks, delays and the PC speaker on the terminal.
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <ctime>

#include "platform/pc.h"
#include "platform/tty/terminal.h"

namespace pc {

std::int32_t clock() {
    // 18.2 ticks a second: 1193180 / 65536 Hz.
    return static_cast<std::int32_t>(tty::now_ms() * 1193180 / 65536 / 1000);
}

void delay(unsigned milliseconds) {
    tty::present();
    std::int64_t until = tty::now_ms() + milliseconds;
    for (;;) {
        std::int64_t left = until - tty::now_ms();
        if (left <= 0) return;
        if (!tty::terminal_open()) {
            timespec t{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
            nanosleep(&t, nullptr);
            continue;
        }
        // Sleep without reading keys (they wait for getch), but keep the
        // screen right through a resize or a resume.
        if (tty::pause(static_cast<int>(left))) tty::present();
    }
}

void sound(unsigned hertz) {
    if (!tty::terminal_open() || !tty::linux_console() || hertz == 0) return;
    unsigned long divisor = 1193180UL / hertz;
    ioctl(tty::terminal_fd(), KIOCSOUND, divisor > 0xFFFF ? 0xFFFFUL : divisor);
}

void nosound() {
    if (tty::terminal_open() && tty::linux_console()) ioctl(tty::terminal_fd(), KIOCSOUND, 0);
}

} // namespace pc
