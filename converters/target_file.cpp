#include "target_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace conv {

namespace {

// The work file in progress, for the signal handler to remove: a fixed
// buffer, since a handler may not allocate.
char pending_work[PATH_MAX + 1];
volatile std::sig_atomic_t have_pending = 0;

extern "C" void RemoveWorkAndDie(int sig) {
    if (have_pending) ::unlink(pending_work);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void WatchSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        std::signal(sig, RemoveWorkAndDie);
    }
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Modern file systems may lose a rename after a crash unless the directory
// itself is flushed; a directory that cannot be opened is not an error.
void SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool target_file::open(const char* target) {
    discard();
    target_ = target;
    std::size_t slash = target_.rfind('/');
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string dir = DirectoryOf(target_);
    work_ = (dir == "/" ? std::string() : dir) + "/." + base + ".XXXXXX";
    if (work_.size() > PATH_MAX) {
        work_.clear();
        errno = ENAMETOOLONG;
        return false;
    }
    WatchSignals();
    fd_ = ::mkostemp(work_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        work_.clear();
        return false;
    }
    std::memcpy(pending_work, work_.c_str(), work_.size() + 1);
    have_pending = 1;
    // The new file gets the permissions of the one it replaces, or those a
    // newly created file would get.
    struct stat old {};
    mode_t mode;
    if (::stat(target, &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    return true;
}

bool target_file::commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    bool ok = ::fsync(fd_) == 0;
    int saved = errno;
    if (::close(fd_) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    fd_ = -1;
    if (ok && ::rename(work_.c_str(), target_.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        discard();
        errno = saved;
        return false;
    }
    have_pending = 0;
    work_.clear();
    SyncDirectory(DirectoryOf(target_));
    return true;
}

void target_file::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!work_.empty()) ::unlink(work_.c_str());
    have_pending = 0;
    work_.clear();
}

bool same_file(int source_fd, const char* target) {
    struct stat src {
    }, dst{};
    if (::fstat(source_fd, &src) != 0 || ::stat(target, &dst) != 0) return false;
    return src.st_dev == dst.st_dev && src.st_ino == dst.st_ino;
}

} // namespace conv
