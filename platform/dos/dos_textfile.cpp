// SPDX-License-Identifier: MIT
// DOS text files on the host: "\n" is written as CR LF; CR LF, CR and LF
// all read as "\n", and Ctrl-Z ends the text. A file opened with "w" is
// written to a hidden temporary beside the old one and renamed over it at
// fclose, only when every write succeeded.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/write_all.h"
#include "platform/dos/dos_drive.h"

namespace dos {
namespace detail {
namespace {

struct text_file {
    int fd = -1;
    bool text = true;
    bool failed = false;
    bool skip_lf = false;         // a CR was just read: a LF right after it belongs to it
    bool at_end = false;          // Ctrl-Z seen
    std::string temp;             // "w": the temporary being written
    std::string target;           // "w": the file it replaces at close
    alias_table* names = nullptr; // "w": the name it is written under
    name_id id = No_name;
    char raw[4096];
    std::size_t raw_pos = 0, raw_len = 0;
};

ssize_t tf_read(void* cookie, char* buf, std::size_t size) {
    auto* f = static_cast<text_file*>(cookie);
    std::size_t out = 0;
    while (out == 0 && !f->at_end) {
        if (f->raw_pos == f->raw_len) {
            const ssize_t n = ::read(f->fd, f->raw, sizeof f->raw);
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (n == 0) break;
            f->raw_pos = 0;
            f->raw_len = static_cast<std::size_t>(n);
        }
        while (f->raw_pos < f->raw_len && out < size) {
            const char c = f->raw[f->raw_pos++];
            if (f->text) {
                const bool after_cr = f->skip_lf;
                f->skip_lf = false;
                if (c == '\n' && after_cr) continue;
                if (c == '\r') {
                    buf[out++] = '\n';
                    f->skip_lf = true;
                    continue;
                }
                if (c == 0x1A) {
                    f->at_end = true;
                    break;
                }
            }
            buf[out++] = c;
        }
    }
    return static_cast<ssize_t>(out);
}

ssize_t tf_write(void* cookie, const char* buf, std::size_t size) {
    auto* f = static_cast<text_file*>(cookie);
    if (f->failed) return -1;
    bool ok = true;
    if (!f->text) {
        ok = io::write_all(f->fd, buf, size);
    } else {
        char out[2 * 1024];
        std::size_t n = 0;
        for (std::size_t i = 0; i < size && ok; ++i) {
            if (buf[i] == '\n') out[n++] = '\r';
            out[n++] = buf[i];
            if (n >= sizeof out - 1) {
                ok = io::write_all(f->fd, out, n);
                n = 0;
            }
        }
        if (ok && n > 0) ok = io::write_all(f->fd, out, n);
    }
    if (!ok) {
        f->failed = true;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

int tf_close(void* cookie) {
    std::unique_ptr<text_file> f(static_cast<text_file*>(cookie));
    int result = 0;
    if (f->temp.empty()) {
        result = ::close(f->fd);
    } else {
        bool ok = !f->failed && ::fsync(f->fd) == 0;
        ok = ::close(f->fd) == 0 && ok;
        ok = ok && ::rename(f->temp.c_str(), f->target.c_str()) == 0;
        if (!ok) {
            ::unlink(f->temp.c_str());
            result = -1;
        } else if (f->names && f->id != No_name) {
            f->names->note_seen(f->id, file_key{}); // the name's file is the one written now
        }
        forget_listing(parent_of(f->target));
    }
    return result == 0 ? 0 : -1;
}

// The file a "w" replaces: a link's target, so the link survives.
std::string replaced_file(const std::string& host) {
    char buf[PATH_MAX];
    struct stat sb;
    if (::lstat(host.c_str(), &sb) == 0 && S_ISLNK(sb.st_mode) && ::realpath(host.c_str(), buf))
        return buf;
    return host;
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace
} // namespace detail

using namespace detail;

std::FILE* fopen(const char* path, const char* mode) {
    if (!path || !*path || !mode || !std::strchr("rwa", mode[0]) || std::strchr(mode, '+')) {
        errno = EINVAL;
        return nullptr;
    }
    const char kind = mode[0];
    resolved r;
    if (!resolve(path, kind == 'r' ? want::existing : want::creatable, r)) return nullptr;
    if (r.exists && r.is_dir) {
        errno = EISDIR;
        return nullptr;
    }
    if (kind == 'w' && r.exists && (r.attrib & FA_RDONLY)) { // never replace a read-only file
        errno = EACCES;
        return nullptr;
    }
    std::string host; // the host file it is, where the drive has one
    if (!drive_of(r.drive).host_file(r, host)) return nullptr;

    auto f = std::make_unique<text_file>();
    f->text = std::strchr(mode, 'b') == nullptr;
    if (kind == 'r') {
        f->fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    } else if (kind == 'a') {
        f->fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        forget_listing(parent_of(host));
    } else {
        f->target = replaced_file(host);
        f->names = r.names;
        f->id = r.id;
        const std::size_t slash = f->target.rfind('/');
        f->temp = f->target.substr(0, slash + 1) + "." + f->target.substr(slash + 1) + ".XXXXXX";
        f->fd = ::mkostemp(f->temp.data(), O_CLOEXEC);
        if (f->fd >= 0) {
            struct stat sb;
            const mode_t m =
                ::stat(f->target.c_str(), &sb) == 0 ? (sb.st_mode & 07777) : new_file_mode();
            ::fchmod(f->fd, m);
        }
    }
    if (f->fd < 0) return nullptr;

    const cookie_io_functions_t io{tf_read, tf_write, nullptr, tf_close};
    const char* stdio_mode = kind == 'r' ? "r" : kind == 'a' ? "a" : "w";
    text_file* raw = f.get();
    std::FILE* fp = ::fopencookie(raw, stdio_mode, io);
    if (!fp) {
        ::close(raw->fd);
        if (!raw->temp.empty()) ::unlink(raw->temp.c_str());
        return nullptr;
    }
    f.release(); // owned by the stream now; tf_close frees it
    return fp;
}

} // namespace dos
