// SPDX-License-Identifier: MIT
// A drive letter's kind: where its directories and their names come from,
// how its files are changed and what a converter is given for one of them.
// The DOS services (paths, search, make and remove, rename, run) resolve a
// path, then ask the drive it lies on; none of them asks what kind it is.
// Each drive owns the listings it keeps and the alias tables of its
// directories, so names given on one drive are that drive's alone.
//
// Below a drive's root a path names entries by host names (the host's own
// on a host directory, host-like names made from the volume's on a disk
// image), and a directory by its host-like path: root, '/', components.
//
// Adding a kind: a class deriving from drive in a file of its own, with a
// drive_kind saying which roots it takes, declared below and put in the
// table kind_for reads (Kinds, dos_drive.cpp), which takes the first kind
// that takes a root. The disk image kind takes any regular file (it finds
// out later whether an image it can read is there), so a new kind of file
// must stand before it. A kind of Apple volume inside an image file is not
// a drive kind but a volume kind (disks/volume.h).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_internal.h"

namespace dos::detail {

class drive {
  public:
    drive(int letter, std::string root) : letter_(letter), root_(std::move(root)) {}
    drive(const drive&) = delete;
    drive& operator=(const drive&) = delete;
    virtual ~drive() = default;

    int letter() const { return letter_; }
    const std::string& root() const { return root_; }

    // True when the root (its stat in `sb`) can be used now.
    virtual bool ready(const struct stat& sb) = 0;

    // The listing of the directory `dir` (a host-like path on this drive),
    // kept while what it was read from stays unchanged; nullptr (errno
    // set) when it cannot be read.
    std::shared_ptr<const listing> get_listing(const std::string& dir);
    void forget_listing(const std::string& dir);
    void forget_listings();
    // The alias table of the directory known as `dir`, empty on first use
    // and kept for the drive's life.
    std::shared_ptr<alias_table> aliases_of(dir_key dir);

    // True when the directory `r` resolved to may be made current.
    virtual bool may_enter(const resolved& r) const = 0;
    // The host file that stands for `r` for as long as it exists, for
    // whoever opens it directly; false (errno set) when none does.
    virtual bool host_file(const resolved& r, std::string& host) const = 0;
    // What the existing entry `r` names, with out.host_name filled in already.
    virtual bool examine(const resolved& r, file_facts& out) const = 0;
    // The host name under which a file made in the directory `dir` as the
    // host name `host` is listed; empty when no such file can be made.
    virtual std::string name_made_for(const resolved& dir, std::string_view host) const = 0;

    // The changes, on paths resolved and checked by the DOS services: 0, or
    // -1 with errno as the host calls they stand for. `rename` is within
    // the drive; `recase` when only the letter case of the name changes.
    virtual int make_dir(const resolved& r) = 0;
    virtual int remove_dir(const resolved& r) = 0;
    virtual int remove_file(const resolved& r) = 0;
    virtual int rename(const resolved& from, const resolved& to, bool recase) = 0;

    // The host path a converter is given for `r`: the file itself, or a
    // private stand-in from `stage`, moved into place when the run succeeded.
    virtual bool stand_in(const resolved& r, image_stage& stage, std::string& host) = 0;
    // False, with errno set (EROFS for a write-protected disk), when no
    // change can be made on the drive whatever the file: asked before a
    // target already there is refused, so the disk's own reason comes first.
    virtual bool may_change() const { return true; }

  protected:
    // What tells whether a listing of `dir` is still whole: the host path
    // whose stat changes with it, and that stat's kind being right.
    virtual const std::string& watched(const std::string& dir) const = 0;
    virtual bool watchable(const struct stat& sb) const = 0;
    // Reads the directory `dir` afresh; `sb` is the watched path's stat.
    virtual std::shared_ptr<listing> scan(const std::string& dir, const struct stat& sb) = 0;

  private:
    struct kept {
        std::shared_ptr<const listing> l;
        unsigned long used;
    };
    struct dir_key_hash {
        std::size_t operator()(const dir_key& k) const noexcept {
            return std::hash<std::uint64_t>{}(k.dev * 0x9E3779B97F4A7C15ULL ^ k.ino);
        }
    };
    const int letter_;
    const std::string root_;
    std::vector<kept> cache_;
    unsigned long use_clock_ = 0;
    std::unordered_map<dir_key, std::shared_ptr<alias_table>, dir_key_hash> tables_;
};

// A kind of drive: the roots it takes (by their stat) and how one is made.
struct drive_kind {
    bool (*takes)(const std::string& root, const struct stat& sb);
    std::unique_ptr<drive> (*make)(int letter, const std::string& root);
};
extern const drive_kind host_directory_drive; // host_drive.cpp
extern const drive_kind disk_image_drive;     // image_drive.cpp

// The first kind that takes a root (its stat in `sb`), or nullptr.
const drive_kind* kind_for(const std::string& root, const struct stat& sb);

// The drive of a mapped letter, made now when it has none yet.
drive& drive_of(int letter);

} // namespace dos::detail
