// SPDX-License-Identifier: MIT
// The working copy of an image being edited, and the lock around the
// edit. Two shells writing one image take turns: each holds an open file
// description lock on the image file from the copy to the rename (one per
// open file, so a fork or a thread does not share it by accident). An
// emulator takes no lock, so the rename also checks that the image file
// is still the one that was copied.
#include "disks/edit/working_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string_view>

#include "common/write_all.h"

namespace disk {

namespace {

edit_hooks default_hooks;
edit_hooks* hooks = &default_hooks;

constexpr std::string_view Copy_tag = ".bivert-";
constexpr int Lock_poll_ms = 20;
// Copies written straight to the disk: in blocks of any disk's size and a
// page of any mapping, and only for an image of 2 MB or more, where
// filling a second copy of it in the page cache and writing that back
// costs more than waiting for the disk. Below that (floppies, 800K disks
// just saved by an emulator) waiting for the disk cost more than the copy
// saved, by as much as 2 ms of 3.
constexpr long long Direct_align = 4096;
constexpr long long Direct_least = 2 << 20;

// The copy under way, where a signal handler can reach it.
char noted_copy[PATH_MAX];
volatile sig_atomic_t noted = 0;

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::string dir_of(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

std::string base_of(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

void sleep_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

std::int64_t now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool try_lock(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET; // the whole file
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// A file system without locks still gets the identity check.
bool locks_unsupported(int err) {
    return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP;
}

// The image file opened and locked for writing, or -1 with `r` saying why.
// A lock got on a file that another writer has meanwhile renamed a new
// image over is let go, and the new one is locked instead.
int lock_image(const std::string& image, write_result& r) {
    const std::int64_t give_up = now_ms() + hooks->lock_wait_ms();
    for (;;) {
        const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            r = errno == ENOENT                                       ? write_result::not_found
                : errno == EACCES || errno == EROFS || errno == EPERM ? write_result::read_only
                                                                      : write_result::io_error;
            return -1;
        }
        if (try_lock(fd) || locks_unsupported(errno)) {
            struct stat held, there;
            if (::fstat(fd, &held) == 0 && ::stat(image.c_str(), &there) == 0 &&
                held.st_dev == there.st_dev && held.st_ino == there.st_ino)
                return fd;
        } else if (errno != EAGAIN && errno != EACCES) {
            ::close(fd);
            r = write_result::io_error;
            return -1;
        }
        ::close(fd);
        if (now_ms() >= give_up) {
            r = write_result::busy;
            return -1;
        }
        sleep_ms(Lock_poll_ms);
    }
}

// The name of our working copy of the image named `base`: the image's
// name, cut where the whole would be longer than a name may be.
std::string copy_name(const std::string& base) {
    const std::string tail = std::string(Copy_tag) + std::to_string(::getpid()) + "-XXXXXX";
    const std::size_t room = NAME_MAX - 1 - tail.size();
    return "." + base.substr(0, room) + tail;
}

// The process number in `name` when it is a working copy's name for the
// image named `base`, else 0.
long copy_owner(std::string_view name, std::string_view base) {
    const std::size_t tag = name.rfind(Copy_tag);
    if (name.size() < 2 || name[0] != '.' || tag == std::string_view::npos || tag < 2) return 0;
    const std::string_view stem = name.substr(1, tag - 1);
    if (!base.starts_with(stem) || (stem.size() != base.size() && name.size() != NAME_MAX))
        return 0;
    std::string_view rest = name.substr(tag + Copy_tag.size());
    long pid = 0;
    std::size_t digits = 0;
    for (; digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9';
         ++digits)
        pid = pid * 10 + (rest[digits] - '0');
    if (digits == 0 || rest.size() != digits + 7 || rest[digits] != '-') return 0;
    return pid;
}

// Removes the working copies of `image` left by shells that are gone:
// regular files of this user with a copy's name, never a link, never a
// live process's.
void sweep_left_copies(const std::string& image) {
    const std::string base = base_of(image);
    DIR* d = ::opendir(dir_of(image).c_str());
    if (!d) return;
    const uid_t me = ::geteuid();
    while (const dirent* de = ::readdir(d)) {
        const long pid = copy_owner(de->d_name, base);
        if (pid <= 0 || pid == ::getpid()) continue;
        struct stat sb;
        if (::fstatat(::dirfd(d), de->d_name, &sb, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(sb.st_mode) || sb.st_uid != me) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue; // may be alive
        ::unlinkat(::dirfd(d), de->d_name, 0);
    }
    ::closedir(d);
}

// A file system on a local disk, where a write straight to the disk saves
// the page cache its work. Elsewhere the kernel's copy is better: tmpfs
// takes O_DIRECT as a slower copy into its pages, and a network file
// system may copy on the server.
bool on_local_disk(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    constexpr std::uint32_t Local[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC,
                                       F2FS_SUPER_MAGIC};
    return std::find(std::begin(Local), std::end(Local), static_cast<std::uint32_t>(fs.f_type)) !=
           std::end(Local);
}

// Bytes [at, end) of the mapped image into the copy at the same place,
// through the page cache or (`direct`, all of it aligned) straight to the
// disk.
bool put(int to, int flags, const unsigned char* image, long long at, long long end, bool direct) {
    if (::fcntl(to, F_SETFL, direct ? flags | O_DIRECT : flags) != 0) return false;
    while (at < end) {
        const ssize_t n = ::pwrite(to, image + at, static_cast<std::size_t>(end - at), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || (direct && n % Direct_align != 0)) return false; // the rest is unaligned
        at += n;
    }
    return true;
}

// The image's bytes into the copy written straight to the disk (O_DIRECT)
// out of a mapping of the image: its pages already in the page cache go
// to the disk as they are, where a copy in the kernel would fill as many
// fresh pages and the fsync write them all back. Holes stay holes. Only
// the kernel reads the mapping, so an image cut short meanwhile fails a
// write (EFAULT) rather than raising SIGBUS. False, with errno, where the
// host refuses (no O_DIRECT on its file system, a device with larger
// blocks) or fails: the caller copies another way.
bool copy_direct(int from, int to, long long size) {
    const int flags = ::fcntl(to, F_GETFL);
    if (size < Direct_least || flags < 0 || !on_local_disk(to)) return false;
    void* const map =
        ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, from, 0);
    if (map == MAP_FAILED) return false;
    const auto* image = static_cast<const unsigned char*>(map);
    bool ok = true;
    for (long long at = 0; ok && at < size;) {
        const off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0) {
            ok = errno == ENXIO; // a hole to the end
            break;
        }
        const off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0) {
            ok = false;
            break;
        }
        const long long end = std::min<long long>(hole, size);
        // The run's whole blocks straight to the disk, a part block at
        // either end through the page cache.
        const long long first =
            std::min(end, (data + Direct_align - 1) / Direct_align * Direct_align);
        const long long last = std::max(first, end / Direct_align * Direct_align);
        ok = put(to, flags, image, data, first, false) &&
             put(to, flags, image, first, last, true) && put(to, flags, image, last, end, false);
        at = end;
    }
    ok = ok && ::ftruncate(to, size) == 0; // a hole at the end
    const int err = errno;
    (void)::fcntl(to, F_SETFL, flags);
    ::munmap(map, static_cast<std::size_t>(size));
    if (!ok) (void)::ftruncate(to, 0); // for the copy made another way
    errno = err;
    return ok;
}

// The image's bytes into the fresh copy, as cheaply as the host allows: a
// clone sharing the image's extents where the file system can (btrfs, XFS
// with reflinks: no bytes move until one side is written), else, on a
// local disk, written to it straight from the image's page cache, else a
// copy in the kernel, else by hand.
bool copy_whole(int from, int to, long long size) {
    if (::ioctl(to, FICLONE, from) == 0) return true;
    if (copy_direct(from, to, size)) return true;
    loff_t in = 0, out = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, 1 << 20, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break; // no copy_file_range here: copy by hand
    }
    unsigned char buf[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!io::write_all(to, buf, static_cast<std::size_t>(n))) return false;
        at += n;
    }
}

} // namespace

working_copy::~working_copy() {
    if (!copy_.empty() && !placed_) {
        noted = 0;
        ::unlink(copy_.c_str());
    }
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

write_result working_copy::make(const std::string& image) {
    image_ = image;
    write_result r = write_result::ok;
    lock_fd_ = lock_image(image_, r);
    if (lock_fd_ < 0) return r;
    sweep_left_copies(image_);
    if (::fstat(lock_fd_, &copied_) != 0) return write_result::io_error;

    std::string name = dir_of(image_) + copy_name(base_of(image_));
    // Made and noted with signals held off, so a signal never finds a copy
    // that its handler does not know.
    sigset_t all, before;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    const int fd = ::mkstemp(name.data());
    const int made_errno = errno;
    if (fd >= 0) {
        copy_ = name;
        if (copy_.size() < sizeof noted_copy) {
            std::memcpy(noted_copy, copy_.c_str(), copy_.size() + 1);
            noted = 1;
        }
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0)
        return made_errno == EACCES || made_errno == EROFS ? write_result::read_only
                                                           : write_result::io_error;
    (void)::fchown(fd, copied_.st_uid, copied_.st_gid); // works for root only; the mode matters
    bool ok = ::fchmod(fd, copied_.st_mode & 07777) == 0;
    ok = ok && copy_whole(lock_fd_, fd, copied_.st_size);
    ok = ::close(fd) == 0 && ok;
    return ok ? write_result::ok : write_result::io_error;
}

write_result working_copy::put_in_place() {
    hooks->before_rename(image_);
    struct stat now;
    if (::stat(image_.c_str(), &now) != 0 || !same_file(now, copied_)) return write_result::changed;
    if (::rename(copy_.c_str(), image_.c_str()) != 0) return write_result::io_error;
    placed_ = true;
    noted = 0;
    const int dfd = ::open(dir_of(image_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return write_result::ok;
}

edit_hooks* set_edit_hooks(edit_hooks* h) {
    edit_hooks* const was = hooks;
    hooks = h ? h : &default_hooks;
    return was == &default_hooks ? nullptr : was;
}

void remove_working_copy_now() {
    if (noted) ::unlink(noted_copy);
    noted = 0;
}

void sweep_working_copies(const std::string& path) {
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real)) return;
    // Only while no shell holds the image: a writer's copy is its own.
    const int fd = ::open(real, O_RDWR | O_CLOEXEC);
    if (fd >= 0 && !try_lock(fd) && !locks_unsupported(errno)) {
        ::close(fd);
        return;
    }
    sweep_left_copies(real);
    if (fd >= 0) ::close(fd);
}

} // namespace disk
