// SPDX-License-Identifier: MIT
// Make and remove directory, rename and delete, on DOS paths: the checks
// DOS makes, then the drive's own change. Nothing is ever replaced: a
// rename onto an existing name fails.
#include <cerrno>

#include "platform/dos/dos_drive.h"

namespace dos {
namespace detail {
namespace {

// True when `inner` lies in or below the directory `outer` (host components).
bool within(const std::vector<std::string>& outer, const std::vector<std::string>& inner) {
    if (inner.size() < outer.size()) return false;
    for (std::size_t i = 0; i < outer.size(); ++i)
        if (outer[i] != inner[i]) return false;
    return true;
}

bool is_some_cwd(int drive, const std::vector<std::string>& dir, bool or_below) {
    const std::vector<std::string>& cwd = state().drives[drive].cwd_host;
    return or_below ? within(dir, cwd) : cwd == dir;
}

} // namespace
} // namespace detail

using namespace detail;

const char* cause_of(int err) {
    switch (err) {
    case EROFS:
        return "The disk is write-protected.";
    case ENOSPC:
    case EDQUOT:
        return "The disk is full.";
    case EMLINK:
        return "The directory is full.";
    case EFBIG:
        return "The file is too large.";
    case EIO: // an image or archive that makes no sense where the change goes
        return "The disk is damaged.";
    case ENOTSUP: // a directory made on a disk whose catalog holds files only
        return "The disk has no directories.";
    default:
        return "";
    }
}

int mkdir(const char* path) {
    resolved r;
    if (!path || !*path || !resolve(path, want::creatable, r)) return -1;
    if (r.exists) {
        errno = EEXIST;
        return -1;
    }
    // A directory DOS could not make current is not made either.
    if (static_cast<int>(dos_full_path(r.drive, r.dos).size()) >= Max_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return drive_of(r.drive).make_dir(r);
}

int rmdir(const char* path) {
    resolved r;
    if (!path || !*path || !resolve(path, want::existing, r)) return -1;
    if (!r.is_dir) {
        errno = ENOTDIR;
        return -1;
    }
    // Not ".", "..", a root, nor the drive's current directory.
    if (r.dot_name || r.host.empty() || is_some_cwd(r.drive, r.host, false)) {
        errno = EACCES;
        return -1;
    }
    return drive_of(r.drive).remove_dir(r);
}

int unlink(const char* path) {
    resolved r;
    if (!path || !*path || !resolve(path, want::existing, r)) return -1;
    if (r.is_dir || (r.attrib & FA_RDONLY)) { // DOS deletes neither
        errno = EACCES;
        return -1;
    }
    return drive_of(r.drive).remove_file(r);
}

int rename(const char* oldpath, const char* newpath) {
    resolved from, to;
    if (!oldpath || !*oldpath || !newpath || !*newpath) {
        errno = ENOENT;
        return -1;
    }
    if (!resolve(oldpath, want::existing, from)) return -1;
    if (from.dot_name || from.host.empty()) {
        errno = EACCES;
        return -1;
    }
    if (!resolve(newpath, want::creatable, to)) return -1;
    if (to.drive != from.drive) {
        errno = EXDEV;
        return -1;
    }
    // The same entry spelt in other letters (not just named again) is a
    // change of case, which is allowed; any other existing name is refused.
    const bool recase = to.exists && to.host == from.host && !to.dot_name &&
                        to.last_token != from.last_token && to.last_token != from.host.back() &&
                        ci_equal{}(to.last_token, from.host.back());
    if (to.exists && !recase) {
        errno = EEXIST;
        return -1;
    }
    if (from.is_dir) {
        // Directories are renamed in place, and never the current one or one above it.
        std::vector<std::string> a(from.host.begin(), from.host.end() - 1);
        std::vector<std::string> b(to.host.begin(), to.host.end() - 1);
        bool busy = false;
        for (int d = 0; d < Drive_count; ++d)
            if (state().drives[d].mapped &&
                state().drives[d].root == state().drives[from.drive].root)
                busy = busy || is_some_cwd(d, from.host, true);
        if (a != b || busy) {
            errno = EACCES;
            return -1;
        }
    }
    return drive_of(from.drive).rename(from, to, recase);
}

} // namespace dos
