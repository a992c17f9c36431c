// SPDX-License-Identifier: MIT
#include "support/piped_source.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace conv {

namespace {

// An unnamed file in TMPDIR (or /tmp), gone as soon as it is closed; a
// named one removed at once where the file system has no unnamed files.
int UnnamedTemporaryFile() {
    const char* dir = std::getenv("TMPDIR");
    if (!dir || dir[0] != '/') dir = "/tmp";
    int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = std::string(dir) + "/.bivert-stdin.XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

} // namespace

piped_source::~piped_source() {
    if (copy_ >= 0) ::close(copy_);
}

void piped_source::keep(const unsigned char* data, std::size_t size) {
    if (!keeping_ || size == 0) return;
    if (kept_ + size > limit_) {
        keeping_ = false;
    } else {
        if (copy_ < 0) copy_ = UnnamedTemporaryFile();
        keeping_ = copy_ >= 0 && fd_sink(copy_).write(data, size);
    }
    if (!keeping_ && copy_ >= 0) {
        ::close(copy_);
        copy_ = -1;
    }
    kept_ += size;
}

long piped_source::read(unsigned char* buf, std::size_t size) {
    // After a rewind the kept bytes come first, then the rest of the input.
    if (next_ < kept_ && copy_ >= 0) {
        std::uint64_t left = kept_ - next_;
        std::size_t want = left < size ? static_cast<std::size_t>(left) : size;
        for (;;) {
            ssize_t got = ::pread(copy_, buf, want, static_cast<off_t>(next_));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return -1; // the copy is short: a fault of the disk
            next_ += static_cast<std::uint64_t>(got);
            return static_cast<long>(got);
        }
    }
    for (;;) {
        ssize_t got = ::read(fd_, buf, size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        keep(buf, static_cast<std::size_t>(got));
        next_ += static_cast<std::uint64_t>(got);
        return static_cast<long>(got);
    }
}

bool piped_source::rewind() {
    if (!keeping_) return false;
    next_ = 0;
    return true;
}

bool seekable(int fd) {
    return ::lseek(fd, 0, SEEK_CUR) >= 0;
}

} // namespace conv
