// SPDX-License-Identifier: MIT
#include "bvdisk/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/write_all.h"

namespace bvdisk {

namespace {

// Builds a host file out of sight and gives it its name as the last step. A new_host_file goes
// through start, write, perhaps flush, and then place; until place succeeds, drop (also run by the
// destructor) discards the work. An empty work_name_ marks the unnamed kind of file, and place
// picks its system calls by that. Work names carry host, process and a counter, for instance
// ".bvdisk-work-lab_2-4711-0", which lets sweep_work_files tell leftovers from files still in use.
constexpr const char* Work_prefix = ".bvdisk-work-";
std::atomic<unsigned> work_count{0};

// Work names say which host and process made them, so a sweep takes only
// what a run on this host that has ended left (another may share the folder).
std::string host_tag() {
    // Filled with zeros and passed one byte short, so the text ends in a zero byte even when the
    // host name is cut.
    char host[64] = "";
    ::gethostname(host, sizeof host - 1);
    // '-' separates the fields of a work name and '/' cannot be in a file name, so "lab-2" becomes
    // "lab_2".
    for (char& c : host)
        if (c == '-' || c == '/') c = '_';
    return std::string(host) + "-";
}

std::string work_name() {
    static const std::string tag = host_tag();
    return Work_prefix + tag + std::to_string(::getpid()) + "-" +
           std::to_string(work_count.fetch_add(1));
}

// True for a work name of a process of this host that is gone.
bool left_behind(const char* name) {
    static const std::string tag = host_tag();
    const std::string_view n(name);
    const std::size_t skip = std::strlen(Work_prefix);
    if (n.substr(0, skip) != Work_prefix || n.substr(skip, tag.size()) != tag) return false;
    // strtol stops at the '-' after the process number. The prefix and tag have matched by now, so
    // the offset lies inside the name.
    const long pid = std::strtol(name + skip + tag.size(), nullptr, 10);
    // Signal 0 only asks whether the process exists. EPERM would mean it is alive under another
    // user, so just ESRCH counts as gone; 0 and negative numbers would address process groups and
    // are ruled out first.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

new_host_file::new_host_file(new_host_file&& o) noexcept
    : fd_(o.fd_), work_dir_(o.work_dir_), work_name_(std::move(o.work_name_)) {
    o.fd_ = o.work_dir_ = -1;
    o.work_name_.clear();
}

new_host_file& new_host_file::operator=(new_host_file&& o) noexcept {
    if (this != &o) {
        drop();
        fd_ = o.fd_;
        work_dir_ = o.work_dir_;
        work_name_ = std::move(o.work_name_);
        o.fd_ = o.work_dir_ = -1;
        o.work_name_.clear();
    }
    return *this;
}

new_host_file::~new_host_file() {
    drop();
}

void new_host_file::drop() {
    if (fd_ >= 0) ::close(fd_);
    if (work_dir_ >= 0) {
        if (!work_name_.empty()) ::unlinkat(work_dir_, work_name_.c_str(), 0);
        ::close(work_dir_);
    }
    fd_ = work_dir_ = -1;
    work_name_.clear();
}

bool new_host_file::start(int dirfd) {
    drop();
    fd_ = ::openat(dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    // These errors mean that the file system or kernel has no O_TMPFILE; others, such as EACCES,
    // would stop a named file as well.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    // No unnamed files here: a hidden work name, removed if we fail.
    for (int tries = 0; tries < 100; ++tries) {
        const std::string name = work_name();
        fd_ = ::openat(dirfd, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                       0666);
        if (fd_ >= 0) {
            work_dir_ = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
            work_name_ = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool new_host_file::write(const void* data, std::size_t n) {
    return io::write_all(fd_, data, n);
}

bool new_host_file::flush() {
    // EINVAL means the descriptor's kind of file cannot be synced, which is not taken as a failed
    // write.
    return ::fdatasync(fd_) == 0 || errno == EINVAL;
}

bool new_host_file::place(int dirfd, const std::string& name, bool replace) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    bool ok;
    if (work_name_.empty()) {
        // The /proc entry is a symbolic link to the open file, so AT_SYMLINK_FOLLOW is needed to
        // link the file itself.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (!replace) {
            ok = ::linkat(AT_FDCWD, self.c_str(), dirfd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        } else {
            // Linked under a work name first, then renamed over the old file.
            const std::string work = work_name();
            // linkat cannot replace an existing name but renameat can, in one step, so the old
            // file stays in place until the new one takes over.
            ok = ::linkat(AT_FDCWD, self.c_str(), dirfd, work.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (ok && ::renameat(dirfd, work.c_str(), dirfd, name.c_str()) != 0) {
                const int err = errno;
                ::unlinkat(dirfd, work.c_str(), 0);
                errno = err;
                ok = false;
            }
        }
    } else if (!replace) {
        ok = ::linkat(work_dir_, work_name_.c_str(), dirfd, name.c_str(), 0) == 0;
    } else {
        ok = ::renameat(work_dir_, work_name_.c_str(), dirfd, name.c_str()) == 0;
        // The rename used up the work name; clearing it keeps drop from trying to unlink it.
        if (ok) work_name_.clear();
    }
    const int err = errno;
    drop(); // the work name goes; the placed name stays
    errno = err;
    return ok;
}

void sweep_work_files(int dirfd) {
    // fdopendir takes over its descriptor and closedir closes it, so a duplicate is used and the
    // caller keeps `dirfd`.
    const int fd = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(d))
        if (left_behind(e->d_name)) ::unlinkat(dirfd, e->d_name, 0);
    ::closedir(d);
}

bool write_host_file(int dirfd, const std::string& name, const std::vector<unsigned char>& data,
                     bool replace, bool durable) {
    new_host_file f;
    return f.start(dirfd) && f.write(data.data(), data.size()) && (!durable || f.flush()) &&
           f.place(dirfd, name, replace);
}

} // namespace bvdisk
