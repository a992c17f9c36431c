// SPDX-License-Identifier: MIT
// Waiting while the program is busy (a converter at work): keys typed
// meanwhile would act on a screen that shows none of what they do, so
// they are thrown away; only Esc is noticed, to stop the work.
#include <poll.h>

#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/tty/terminal.h"

namespace pc {

using namespace pc::tty;

busy_result wait_busy(int fd, int timeout_ms) {
    if (!terminal_open()) {
        if (fd < 0 && timeout_ms < 0) return busy_result::timeout; // nothing could end it
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, fd >= 0 ? 1 : 0, timeout_ms) > 0 ? busy_result::ready
                                                           : busy_result::timeout;
    }
    const std::int64_t until = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
    for (;;) {
        present(); // a resize or a resume still redraws
        read_pending_input();
        if (discard_keys()) return busy_result::esc;
        int wait = -1;
        if (until >= 0) {
            const std::int64_t left = until - now_ms();
            if (left <= 0) return busy_result::timeout;
            wait = static_cast<int>(left);
        }
        // A lone Esc is told from the start of a sequence only by time.
        if (const std::int64_t settle = decoder().deadline(); settle >= 0) {
            const std::int64_t left = settle - now_ms();
            const int soon = left < 1 ? 1 : static_cast<int>(left);
            if (wait < 0 || soon < wait) wait = soon;
        }
        const bool ready = wait_input(wait, fd);
        if (discard_keys()) return busy_result::esc;
        if (ready) return busy_result::ready;
    }
}

namespace {
// The DOS layer's converter runs wait here, from the start.
[[maybe_unused]] const bool installed = (dos::set_busy_wait(wait_busy), true);
} // namespace

} // namespace pc
