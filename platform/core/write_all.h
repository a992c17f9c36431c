// Writing a whole buffer to a file descriptor, through interrupted and
// short writes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace dos::detail {

// False when a write fails, or writes nothing where bytes were left.
inline bool write_all(int fd, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace dos::detail
