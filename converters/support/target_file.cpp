// SPDX-License-Identifier: MIT
#include "support/target_file.h"
#include "common/work_file_name.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace conv {

namespace {

// The named work file in progress, for the signal handler to remove: a
// fixed buffer, since a handler may not allocate.
char pending_work[PATH_MAX + 1];
volatile std::sig_atomic_t have_pending = 0;

extern "C" void RemoveWorkAndDie(int sig) {
    if (have_pending) ::unlink(pending_work);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Every signal whose default action ends the process, except the two no
// program can catch.
constexpr std::array Fatal_signals{
    SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
    SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};

void CatchSignal(int sig) {
    struct sigaction old {};
    // A signal the parent ignores (nohup) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction act {};
    act.sa_handler = RemoveWorkAndDie;
    act.sa_flags = SA_ONSTACK; // a stack overflow still gets its handler run
    sigfillset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
}

void WatchSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    static std::array<char, 64 * 1024> alternate_stack;
    stack_t ss{};
    ss.ss_sp = alternate_stack.data();
    ss.ss_size = alternate_stack.size();
    sigaltstack(&ss, nullptr);
    for (int sig : Fatal_signals)
        CatchSignal(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        CatchSignal(sig);
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::string& dir, const std::string& name) {
    return (dir == "/" ? std::string() : dir) + "/" + name;
}

// The work file's path beside the target, its random part still "XXXXXX".
std::string WorkPattern(const std::string& dir, const std::string& base) {
    return Joined(dir, work_file::pattern_for(base));
}

// Fills the XXXXXX at the end of `name` with random letters and digits.
void RandomiseSuffix(std::string& name) {
    constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, 6> noise{};
    if (getrandom(noise.data(), noise.size(), 0) != static_cast<ssize_t>(noise.size())) {
        unsigned long seed = static_cast<unsigned long>(std::time(nullptr)) ^
                             static_cast<unsigned long>(::getpid()) ^
                             reinterpret_cast<unsigned long>(&name);
        for (auto& b : noise) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            b = static_cast<unsigned char>(seed >> 33);
        }
    }
    for (std::size_t i = 0; i < noise.size(); ++i)
        name[name.size() - noise.size() + i] = Letters[noise[i] % (sizeof Letters - 1)];
}

const char* KindOf(mode_t mode) {
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// Why an existing file may not be replaced, or nothing when it may; the
// text follows the target's name.
std::string Refusal(const std::string& path, const struct stat& st, bool replace) {
    if (S_ISLNK(st.st_mode)) return " is a symbolic link";
    if (S_ISDIR(st.st_mode)) return ": is a directory";
    if (!S_ISREG(st.st_mode))
        return std::string(": is ") + KindOf(st.st_mode) + ", not a regular file";
    if (!replace) return " exists";
    // Write-protected for everyone counts for root too, as rm and the
    // shell's own delete treat it.
    if ((st.st_mode & 0222) == 0) return ": is write-protected; it was left as it is";
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return ": may not be written by you; it was left as it is";
    return {};
}

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Modern file systems may lose a rename after a crash unless the directory
// itself is flushed; a directory that cannot be opened is not an error.
void SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool IsNotSupported(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EPERM;
}

// Puts the named work file at the target's name unless something is there
// by now: at once where the file system can, else by a second link (one
// name, then the other), else, on file systems without hard links, after a
// last look.
bool RenameNoReplace(const std::string& work, const std::string& target) {
    if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (!IsNotSupported(errno)) return false;
    if (::link(work.c_str(), target.c_str()) == 0) {
        ::unlink(work.c_str());
        return true;
    }
    if (!IsNotSupported(errno)) return false;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(work.c_str(), target.c_str()) == 0;
}

// Gives the unnamed work file its name, with the catchable signals held off
// so that nothing can stop it between two steps. A new target is linked
// in at its own name, which fails if anything is there; a target that may
// be replaced gets a hidden name first and is renamed over the old file.
bool NameUnnamed(int fd, const std::string& dir, const std::string& target, bool replace) {
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    std::string fd_path = "/proc/self/fd/" + std::to_string(fd);
    bool ok = false;
    int saved = 0;
    if (!replace) {
        ok = ::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
        saved = errno;
    } else {
        std::string name = WorkPattern(dir, BaseOf(target));
        for (int attempt = 0; attempt < 100; ++attempt) {
            RandomiseSuffix(name);
            if (::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                ok = ::rename(name.c_str(), target.c_str()) == 0;
                saved = errno;
                if (!ok) ::unlink(name.c_str());
                break;
            }
            saved = errno;
            if (errno != EEXIST) break;
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = saved;
    return ok;
}

} // namespace

bool target_file::open(const char* target, std::string& why, work_kind kind, if_exists existing) {
    discard();
    target_ = target;
    replace_ = existing == if_exists::replace;
    // The target itself, not what a link names: a link is refused.
    struct stat old {};
    bool exists = ::lstat(target_.c_str(), &old) == 0;
    if (exists && !(why = Refusal(target_, old, replace_)).empty()) {
        why.insert(0, target_);
        return false;
    }
    // The new file gets the permissions of the one it replaces, or those a
    // newly created file would get.
    mode_t mode = exists ? old.st_mode & 07777 : NewFileMode();
    dir_ = DirectoryOf(target_);
    auto fail = [&](int err) {
        why = target_ + ": cannot be written: " + std::strerror(err);
        work_.clear();
        return false;
    };

    if (kind == work_kind::unnamed_if_possible && ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            unnamed_ = true;
            ::fchmod(fd_, mode);
            return true;
        }
        // Only a file system without unnamed files falls back to a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
    }

    work_ = WorkPattern(dir_, BaseOf(target_));
    if (work_.size() > PATH_MAX) return fail(ENAMETOOLONG);
    WatchSignals();
    fd_ = ::mkostemp(work_.data(), O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    std::memcpy(pending_work, work_.c_str(), work_.size() + 1);
    have_pending = 1;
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
    if (unnamed_) {
        // The data is on the disk already; the name is the last step.
        if (ok && !NameUnnamed(fd_, dir_, target_, replace_)) {
            ok = false;
            saved = errno;
        }
        ::close(fd_);
    } else {
        if (::close(fd_) != 0 && ok) {
            ok = false;
            saved = errno;
        }
        if (ok && !(replace_ ? ::rename(work_.c_str(), target_.c_str()) == 0
                             : RenameNoReplace(work_, target_))) {
            ok = false;
            saved = errno;
        }
    }
    fd_ = -1;
    if (!ok) {
        discard();
        errno = saved;
        return false;
    }
    have_pending = 0;
    work_.clear();
    unnamed_ = false;
    SyncDirectory(dir_);
    return true;
}

void target_file::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!work_.empty()) ::unlink(work_.c_str());
    have_pending = 0;
    work_.clear();
    unnamed_ = false;
}

bool same_file(int source_fd, const char* target) {
    struct stat src {
    }, dst{};
    if (::fstat(source_fd, &src) != 0 || ::stat(target, &dst) != 0) return false;
    return src.st_dev == dst.st_dev && src.st_ino == dst.st_ino;
}

} // namespace conv
