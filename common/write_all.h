// SPDX-License-Identifier: MIT
// Writing a whole buffer to a file descriptor, through interrupted and
// short writes; the DOS services and the terminal back end both use it.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace io {

// False when a write fails, or writes nothing where bytes were left. A
// descriptor that is not ready (a non-blocking terminal) is waited for a
// tenth of a second at a time, ten times in a row at most, so a slow end
// gets everything and one that never drains is given up on. Safe in a
// signal handler.
inline bool write_all(int fd, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    int stalls = 0;
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++stalls <= 10) {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, 100);
            continue;
        }
        if (w <= 0) return false;
        stalls = 0;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace io
