// SPDX-License-Identifier: MIT
// Reading and writing a whole buffer at a place in a file, through
// interrupted and short calls: the disk images, their containers and the
// archives all read and write so.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace io {

// False when a read fails or the file ends before `n` bytes.
inline bool pread_all(int fd, void* out, std::size_t n, long long at) {
    auto* p = static_cast<unsigned char*>(out);
    for (std::size_t done = 0; done < n;) {
        const ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// False when a write fails or writes nothing where bytes were left.
inline bool pwrite_all(int fd, const void* in, std::size_t n, long long at) {
    const auto* p = static_cast<const unsigned char*>(in);
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = ::pwrite(fd, p + done, n - done, static_cast<off_t>(at + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace io
