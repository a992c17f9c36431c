// SPDX-License-Identifier: MIT
// A drive over a host directory: listings read from the directory itself,
// the host's own files given to converters, and changes made by the host
// calls they stand for (never replacing an existing name).
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/dos_drive.h"

namespace dos::detail {

namespace {

// rename that refuses to replace: renameat2 where the file system has it,
// else link and unlink for files, or a check just before for directories.
int rename_noreplace(const std::string& from, const std::string& to, bool dir) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    if (!dir) {
        if (::link(from.c_str(), to.c_str()) != 0) return -1;
        if (::unlink(from.c_str()) != 0) {
            const int e = errno;
            ::unlink(to.c_str());
            errno = e;
            return -1;
        }
        return 0;
    }
    struct stat sb;
    if (::lstat(to.c_str(), &sb) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

int host_result(int result) {
    return result == 0 ? 0 : -1;
}

class host_drive;
std::shared_ptr<listing> scan_dir(host_drive& drive, const std::string& dir,
                                  const struct stat& dsb);

class host_drive final : public drive {
  public:
    using drive::drive;

    // The root as it was when it last let us in: the same directory with
    // the same owner, mode and change time lets us in again without asking
    // the host (a change of permissions or ACL moves ctime).
    bool ready(const struct stat& sb) override {
        const root_seen now = seen_as(sb);
        if (same(seen_, now)) return true;
        seen_ = root_seen{};
        if (!S_ISDIR(sb.st_mode) ||
            ::faccessat(AT_FDCWD, root().c_str(), R_OK | X_OK, AT_EACCESS) != 0)
            return false;
        seen_ = now;
        return true;
    }

    bool may_enter(const resolved& r) const override {
        return ::faccessat(AT_FDCWD, r.host_path.c_str(), R_OK | X_OK, AT_EACCESS) == 0;
    }

    bool host_file(const resolved& r, std::string& host) const override {
        host = r.host_path;
        return true;
    }

    bool examine(const resolved& r, file_facts& out) const override {
        struct stat sb; // on the host now, even when a kept listing has not seen it yet
        if (::stat(r.host_path.c_str(), &sb) != 0) return false;
        out.regular = S_ISREG(sb.st_mode);
        out.size = static_cast<long long>(sb.st_size);
        out.dev = sb.st_dev;
        out.ino = sb.st_ino;
        out.changed_ns =
            static_cast<long long>(sb.st_ctim.tv_sec) * 1'000'000'000LL + sb.st_ctim.tv_nsec;
        return true;
    }

    std::string name_made_for(const resolved&, std::string_view host) const override {
        return std::string(host);
    }

    int make_dir(const resolved& r) override {
        const int result = ::mkdir(r.host_path.c_str(), 0777);
        detail::forget_listing(parent_of(r.host_path));
        return host_result(result);
    }

    int remove_dir(const resolved& r) override {
        const int result = ::rmdir(r.host_path.c_str());
        detail::forget_listing(parent_of(r.host_path));
        detail::forget_listing(r.host_path);
        return host_result(result);
    }

    int remove_file(const resolved& r) override {
        const int result = ::unlink(r.host_path.c_str());
        detail::forget_listing(parent_of(r.host_path));
        return host_result(result);
    }

    int rename(const resolved& from, const resolved& to, bool recase) override {
        const std::string target =
            recase ? parent_of(from.host_path) + "/" + to.last_token : to.host_path;
        const int result = rename_noreplace(from.host_path, target, from.is_dir);
        // A change of letter case keeps the file's DOS name.
        if (result == 0 && recase && from.names) from.names->recase(from.id, to.last_token);
        detail::forget_listing(parent_of(from.host_path));
        detail::forget_listing(parent_of(target));
        return host_result(result);
    }

    bool stand_in(const resolved& r, image_stage&, std::string& host) override {
        return host_file(r, host);
    }

  protected:
    const std::string& watched(const std::string& dir) const override { return dir; }
    bool watchable(const struct stat& sb) const override { return S_ISDIR(sb.st_mode); }
    std::shared_ptr<listing> scan(const std::string& dir, const struct stat& sb) override {
        return scan_dir(*this, dir, sb);
    }

  private:
    struct root_seen {
        bool valid = false;
        dev_t dev = 0;
        ino_t ino = 0;
        mode_t mode = 0;
        uid_t uid = 0;
        gid_t gid = 0;
        timespec ctime{};
    };
    static root_seen seen_as(const struct stat& sb) {
        return {true, sb.st_dev, sb.st_ino, sb.st_mode, sb.st_uid, sb.st_gid, sb.st_ctim};
    }
    static bool same(const root_seen& a, const root_seen& b) {
        return a.valid && b.valid && a.dev == b.dev && a.ino == b.ino && a.mode == b.mode &&
               a.uid == b.uid && a.gid == b.gid && a.ctime.tv_sec == b.ctime.tv_sec &&
               a.ctime.tv_nsec == b.ctime.tv_nsec;
    }
    root_seen seen_;
};

// One pass over the directory (readdir, and a stat only where the
// directory does not tell an entry's kind) gives every entry its 8.3 name
// and kind.
std::shared_ptr<listing> scan_dir(host_drive& drive, const std::string& dir,
                                  const struct stat& dsb) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return nullptr;
    }
    auto l = std::make_shared<listing>();
    l->dir = dir;
    pack_time(dsb.st_mtim.tv_sec, l->self_date, l->self_time);
    struct stat psb;
    if (::fstatat(fd, "..", &psb, 0) == 0)
        pack_time(psb.st_mtim.tv_sec, l->parent_date, l->parent_time);
    else
        l->parent_date = l->self_date, l->parent_time = l->self_time;

    std::string host_bytes; // the names, back to back, until the table has them
    std::vector<std::uint32_t> host_ends;
    // A directory's size bounds what its names take on most file systems:
    // room for them up front spares copying a huge listing as it grows
    // (room never written to costs no memory).
    const auto hint = static_cast<std::size_t>(std::clamp<off_t>(dsb.st_size, 0, 32L << 20));
    host_bytes.reserve(hint);
    std::vector<unsigned char> attribs; // listing::attribs, by entry
    host_ends.reserve(hint / 24);
    attribs.reserve(hint / 24);
    while (dirent* de = ::readdir(d)) {
        const char* name = de->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        bool is_dir = de->d_type == DT_DIR;
        if (de->d_type != DT_DIR && de->d_type != DT_REG) {
            if (de->d_type != DT_LNK && de->d_type != DT_UNKNOWN)
                continue; // devices, FIFOs, sockets
            // Follow links as the host does; broken links and loops are left out.
            struct stat sb;
            if (::fstatat(fd, name, &sb, 0) != 0) continue;
            if (!S_ISREG(sb.st_mode) && !S_ISDIR(sb.st_mode)) continue;
            is_dir = S_ISDIR(sb.st_mode);
        }
        unsigned char attrib = is_dir ? FA_DIREC : FA_ARCH;
        if (name[0] == '.') attrib |= FA_HIDDEN;
        attribs.push_back(attrib);
        host_bytes.append(name);
        host_ends.push_back(static_cast<std::uint32_t>(host_bytes.size()));
    }
    ::closedir(d);
    // A directory that once held many more names (ext4 never shrinks one)
    // leaves most of that room unused: it is not kept for the program's life.
    if (host_bytes.capacity() > 2 * host_bytes.size() + 4096) host_bytes.shrink_to_fit();
    finish_listing(*l, std::move(host_bytes), std::move(host_ends), std::move(attribs), dsb,
                   drive.aliases_of({dsb.st_dev, dsb.st_ino}));
    return l;
}

} // namespace

const drive_kind host_directory_drive = {
    [](const std::string&, const struct stat& sb) { return S_ISDIR(sb.st_mode); },
    [](int letter, const std::string& root) -> std::unique_ptr<drive> {
        return std::make_unique<host_drive>(letter, root);
    },
};

} // namespace dos::detail
