// SPDX-License-Identifier: MIT
// Converters never learn about disk images: a file inside one is copied out
// into a private directory (mode 0700, made afresh for each run) under its
// DOS name, a file to be made there is made in that directory first and
// moved into the image only when the converter succeeded, and the
// directory with everything in it is removed after the run, whatever its
// outcome. One left by a shell that was killed outright is removed by the
// next shell that makes one.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/write_all.h"
#include "disks/volume.h"
#include "platform/dos/image/image_internal.h"

namespace dos::detail {

namespace {

int remove_one(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

// The stage's directory, its sub-directories and their files, kept where a
// signal handler can reach them without allocating: a copy of a user's
// document must not stay behind when a signal ends the shell mid-run.
constexpr int Noted_max = 9; // the directory, and a file and its directory for four paths
char noted[Noted_max][PATH_MAX];
volatile sig_atomic_t noted_count = 0;

void note(const std::string& path) {
    if (noted_count >= Noted_max || path.size() >= PATH_MAX) return;
    std::memcpy(noted[noted_count], path.c_str(), path.size() + 1);
    noted_count = noted_count + 1;
}

// The number in a stage's name "bivert-<pid>-XXXXXX", or 0 for any other name.
long stage_owner(std::string_view name) {
    constexpr std::string_view prefix = "bivert-";
    if (name.substr(0, prefix.size()) != prefix) return 0;
    name.remove_prefix(prefix.size());
    long pid = 0;
    std::size_t digits = 0;
    for (; digits < name.size() && name[digits] >= '0' && name[digits] <= '9' && digits < 9;
         ++digits)
        pid = pid * 10 + (name[digits] - '0');
    if (digits == 0 || name.size() != digits + 7 || name[digits] != '-') return 0;
    return pid;
}

// Where stages are made: $TMPDIR when it is an absolute path, else /tmp.
std::string stage_parent() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
}

// Removes the stages in `tmp` of our own whose shell is gone (killed with
// SIGKILL, say, which no handler sees): directories of this user with
// mode 0700 and a stage's name, never a link, never a live shell's.
void sweep_left_stages(const std::string& tmp) {
    DIR* d = ::opendir(tmp.c_str());
    if (!d) return;
    const uid_t me = ::geteuid();
    while (dirent* de = ::readdir(d)) {
        const long pid = stage_owner(de->d_name);
        if (pid <= 0 || pid == ::getpid()) continue;
        struct stat sb;
        if (::fstatat(::dirfd(d), de->d_name, &sb, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(sb.st_mode) || sb.st_uid != me || (sb.st_mode & 07777) != 0700) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue; // may be alive
        ::nftw((tmp + "/" + de->d_name).c_str(), remove_one, 8, FTW_DEPTH | FTW_PHYS);
    }
    ::closedir(d);
}

// Removes the regular files directly in the directory `path`: what a
// converter killed outright left beside its target (its work file). A
// link is never followed, and a directory or a link in it stays. Only
// async-signal-safe calls, for a signal handler comes here.
void remove_files_in(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    // The kernel's record: inode, offset, length, type, then the name.
    struct record {
        unsigned long long ino;
        long long off;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    alignas(record) char buf[4096];
    // Entries removed while the directory is read may move the rest: read
    // it again until a pass removes nothing (a few passes at most).
    bool removed = true;
    for (int pass = 0; removed && pass < 4; ++pass) {
        removed = false;
        if (::lseek(fd, 0, SEEK_SET) != 0) break;
        long n;
        while ((n = ::syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
            for (long at = 0; at < n;) {
                unsigned short length;
                std::memcpy(&length, buf + at + offsetof(record, length), sizeof length);
                if (length == 0) break;
                const unsigned char type =
                    static_cast<unsigned char>(buf[at + offsetof(record, type)]);
                const char* name = buf + at + offsetof(record, name);
                at += length;
                struct stat sb;
                const bool regular =
                    type == DT_REG ||
                    (type == DT_UNKNOWN && ::fstatat(fd, name, &sb, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISREG(sb.st_mode));
                if (regular && ::unlinkat(fd, name, 0) == 0) removed = true;
            }
        }
    }
    ::close(fd);
}

} // namespace

image_stage::~image_stage() {
    remove_stage_now();
    // Anything else a converter made there (a directory of its own, say).
    if (!dir_.empty()) ::nftw(dir_.c_str(), remove_one, 8, FTW_DEPTH | FTW_PHYS);
}

void remove_stage_now() {
    // Files and directories were noted in the order they were made; a
    // directory is emptied of the files a converter left in it first.
    for (int i = noted_count - 1; i >= 0; --i) {
        if (::unlink(noted[i]) == 0 || errno == ENOENT) continue;
        remove_files_in(noted[i]);
        ::rmdir(noted[i]);
    }
    noted_count = 0;
}

void sweep_left_stages() {
    sweep_left_stages(stage_parent());
}

bool image_stage::make_dir() {
    if (!dir_.empty()) return true;
    const std::string parent = stage_parent();
    sweep_left_stages(parent);
    std::string pattern = parent + "/bivert-" + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    dir_ = pattern;
    note(dir_);
    return true;
}

bool image_stage::stand_in(const resolved& r, std::string& host) {
    if (r.is_dir || r.dos.empty()) {
        errno = EISDIR;
        return false;
    }
    for (const staged& s : files_) // the same file named twice
        if (s.where.drive == r.drive && s.where.host == r.host) {
            host = s.host;
            return true;
        }
    // Refused before the converter runs: nothing is written.
    if (!r.exists) {
        if (const char* refused = image_refuses_new_file(r)) {
            why_ = refused;
            errno = EINVAL;
            return false;
        }
        if (!image_lists_new_file(r)) {
            errno = EINVAL;
            return false;
        }
    }
    if (!make_dir()) return false;
    host = dir_ + "/" + std::to_string(files_.size()) + "/" + r.dos.back();
    if (::mkdir(parent_of(host).c_str(), 0700) != 0) return false;
    note(parent_of(host));
    note(host);
    staged s{r, host, r.exists, {}};
    if (r.exists) {
        std::shared_ptr<const disk::volume> im;
        disk::entry e;
        if (!image_entry(r.drive, r.host, im, e)) return false;
        if (e.directory) {
            errno = EISDIR;
            return false;
        }
        const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        bool written = true;
        bool ok = disk::read_file(*im, e, [&](const unsigned char* p, std::size_t n) {
            return written = io::write_all(fd, p, n);
        });
        if (!ok && written) why_ = im->why_unreadable(e); // the image's fault, not ours
        ok = ::close(fd) == 0 && ok;
        if (!ok || ::stat(host.c_str(), &s.before) != 0) {
            errno = EIO; // a damaged file
            return false;
        }
    }
    files_.push_back(std::move(s));
    return true;
}

bool image_stage::copied_out(const resolved& r) const {
    for (const staged& s : files_)
        if (s.existed && s.where.drive == r.drive && s.where.host == r.host) return true;
    return false;
}

bool image_stage::commit() {
    for (const staged& s : files_) {
        struct stat now;
        if (::stat(s.host.c_str(), &now) != 0) continue; // nothing made here
        if (s.existed && now.st_ino == s.before.st_ino && now.st_size == s.before.st_size &&
            now.st_mtim.tv_sec == s.before.st_mtim.tv_sec &&
            now.st_mtim.tv_nsec == s.before.st_mtim.tv_nsec)
            continue; // read, not changed
        if (image_add_file(s.where, s.host, s.existed) != 0) return false;
    }
    return true;
}

} // namespace dos::detail
