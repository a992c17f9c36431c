// SPDX-License-Identifier: MIT
#include "bvdisk/host_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "disks/apple_kinds.h"

namespace bvdisk {

namespace {

// Turns names from an image into single host file names and opens the folders they go in.
// host_name_for cleans a name through safe_host_name, adds the type's extension and cleans the
// result again. host_tree holds the root descriptor; open must succeed before open_dir, which
// walks down from it one part at a time.
constexpr std::size_t Max_name_bytes = 255;

} // namespace

std::string safe_host_name(std::string_view name, std::size_t keep_tail) {
    std::string n;
    n.reserve(name.size() + 1);
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        n += (u < 0x20 || u == 0x7F || c == '/') ? '_' : c;
    }
    if (n.empty() || n[0] == '.') n.insert(n.begin(), '_');
    if (n.size() > Max_name_bytes) {
        // A tail of 127 bytes or more is ignored. With a tail of 4, a name of 259 bytes keeps its
        // first 251 and its last 4.
        const std::size_t tail = keep_tail < Max_name_bytes / 2 ? keep_tail : 0;
        n = n.substr(0, Max_name_bytes - tail) + n.substr(n.size() - tail);
    }
    return n;
}

std::string host_name_for(const std::string& shown, unsigned file_type, bool directory) {
    const std::string n = safe_host_name(shown);
    if (directory) return n;
    const std::string_view ext = disk::extension_of_type(file_type);
    return ext.empty() ? n : safe_host_name(n + '.' + std::string(ext), 4);
}

host_tree::~host_tree() {
    if (root_ >= 0) ::close(root_);
}

bool host_tree::open(const std::string& root, bool make) {
    if (make) {
        // The folders on the way are made too, as mkdir -p makes them.
        for (std::size_t slash = root.find('/', 1); slash != std::string::npos;
             slash = root.find('/', slash + 1))
            ::mkdir(root.substr(0, slash).c_str(), 0777);
        if (::mkdir(root.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    root_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return root_ >= 0;
}

int host_tree::open_dir(const std::vector<std::string>& parts) const {
    int fd = ::fcntl(root_, F_DUPFD_CLOEXEC, 0);
    for (const std::string& p : parts) {
        if (fd < 0) return -1;
        if (p.empty() || p == "." || p == ".." || p.find('/') != std::string::npos) {
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
        // EEXIST may also mean a file or a link; the openat below, with O_DIRECTORY and
        // O_NOFOLLOW, refuses both.
        if (::mkdirat(fd, p.c_str(), 0777) != 0 && errno != EEXIST) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return -1;
        }
        const int next = ::openat(fd, p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before close, which may change errno.
        const int err = errno;
        ::close(fd);
        if (next < 0) {
            errno = (err == ELOOP) ? ENOTDIR : err;
            return -1;
        }
        fd = next;
    }
    return fd;
}

} // namespace bvdisk
