// SPDX-License-Identifier: MIT
// Writing into disk-image drives: a DOS name becomes a name and file type
// of the volume's kind, and each change is one edit of the image
// (disk::edit_image: a working copy renamed over it once whole). Volumes
// of a kind that is not written (track images, a locked 2IMG, a disk
// archive, a read-only image file) fail as a write-protected disk does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "disks/apple_kinds.h"
#include "disks/edit.h"
#include "disks/volume.h"
#include "disks/write.h"
#include "platform/dos/image/image_internal.h"

namespace dos::detail {

namespace {

int errno_of(disk::write_result r) {
    switch (r) {
    case disk::write_result::ok:
        return 0;
    case disk::write_result::read_only:
        return EROFS;
    case disk::write_result::exists:
        return EEXIST;
    case disk::write_result::not_found:
        return ENOENT;
    case disk::write_result::not_empty:
        return ENOTEMPTY;
    case disk::write_result::bad_name:
    case disk::write_result::refused:
        return EINVAL;
    case disk::write_result::full:
        return ENOSPC;
    case disk::write_result::dir_full:
        return EMLINK; // as a host directory that can hold no more entries
    case disk::write_result::busy:
    case disk::write_result::changed:
        return EBUSY;
    case disk::write_result::damaged:
    case disk::write_result::io_error:
        return EIO;
    }
    return EIO;
}

int fail(disk::write_result r) {
    // Where the host would not write, its own reason says more (a full
    // disk or quota, a file-size limit) than an I/O error does.
    const int host = errno;
    const bool said = host == ENOSPC || host == EDQUOT || host == EFBIG;
    errno = r == disk::write_result::io_error && said ? host : errno_of(r);
    return -1;
}

// The key block of the directory holding the last component of `r`.
bool parent_key(const resolved& r, unsigned& key) {
    std::shared_ptr<const disk::volume> im;
    disk::entry dir;
    const std::vector<std::string> up(r.host.begin(), r.host.end() - 1);
    if (!image_entry(r.drive, up, im, dir)) return false;
    if (!dir.directory) {
        errno = ENOTDIR;
        return false;
    }
    key = dir.key;
    return true;
}

// True, with errno EACCES, for an entry locked against changes: a file
// DOS may not change, on a disk that is written all the same.
bool locked(const disk::entry& e) {
    if (!e.locked) return false;
    errno = EACCES;
    return true;
}

// The entry the last component of `r` names, with its ProDOS name.
bool own_entry(const resolved& r, disk::entry& e) {
    std::shared_ptr<const disk::volume> im;
    return image_entry(r.drive, r.host, im, e);
}

// The key block of the directory holding the last component of `r` in the
// volume `im` (the one being edited: the image may have been rewritten
// since `r` was resolved).
disk::write_result parent_in(const disk::volume& im, const resolved& r, unsigned& key) {
    disk::entry dir;
    if (!entry_in(im, {r.host.begin(), r.host.end() - 1}, dir) || !dir.directory)
        return errno == EIO ? disk::write_result::damaged : disk::write_result::not_found;
    key = dir.key;
    return disk::write_result::ok;
}

// The entry the last component of `r` names in the volume `im`, when it is
// still the file `was` (as the image held it before the edit).
disk::write_result own_in(const disk::volume& im, const resolved& r, const disk::entry& was,
                          disk::entry& e) {
    if (!entry_in(im, r.host, e))
        return errno == EIO ? disk::write_result::damaged : disk::write_result::not_found;
    return image_file_key(e) == image_file_key(was) ? disk::write_result::ok
                                                    : disk::write_result::not_found;
}

// Runs one change on the image of `drive` and puts the result in its
// place. The change finds what it works on in the edit's own view; when
// another program wrote the image meanwhile, it is made again, once, on
// what the image holds then.
int edit_image(int drive, const std::function<disk::write_result(disk::edit&)>& change) {
    const disk::write_result r = disk::edit_image(state().drives[drive].root, change);
    forget_all_listings();
    return r == disk::write_result::ok ? 0 : fail(r);
}

// The name and type a file (or directory) made as `typed` gets in the
// volume of `drive`, by the rules of its kind.
disk::new_file name_for(int drive, std::string_view typed, bool directory) {
    const std::string& root = state().drives[drive].root;
    struct stat sb;
    std::shared_ptr<const disk::volume> v;
    if (::stat(root.c_str(), &sb) == 0 && (v = image_at(root, sb)))
        return disk::name_for(*v, typed, directory);
    return disk::prodos_name_for(typed, directory);
}

// The name and type of a file made under the host name `host`: the type
// from its last extension, the name from all before it.
disk::new_file entry_for_host(int drive, std::string_view host) {
    std::string token(host);
    const std::size_t dot = token.rfind('.');
    std::replace(token.begin(), dot == std::string::npos ? token.end() : token.begin() + dot, '.',
                 '-'); // a period, as any character a ProDOS name cannot hold
    return name_for(drive, token, false);
}

// The name and type of a file made under the path `r`. A name the
// directory knows (an alias handed out for a host name, another file's in
// the image, or a plain name given for a host name in its own letters) is
// made under the host name it stands for, so that it lists as that name
// and the name finds it afterwards; else as typed, case kept.
disk::new_file entry_for_new_file(const resolved& r) {
    return r.id != No_name ? entry_for_host(r.drive, r.host.back())
                           : name_for(r.drive, r.last_token, false);
}

// The host name a panel reads for an entry made as `n`.
std::string listed_name(const disk::new_file& n, bool directory = false) {
    disk::entry e;
    e.name = n.name;
    e.file_type = n.file_type;
    e.aux_type = n.aux_type;
    e.directory = directory;
    return image_host_name(e);
}

std::string_view extension_of(std::string_view s) {
    const std::size_t dot = s.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : s.substr(dot);
}

// True when the image of `r` now holds, in the directory of `r`, the file
// named `name` with exactly `data`.
bool reads_back(const resolved& r, const std::string& name,
                const std::vector<unsigned char>& data) {
    std::shared_ptr<const disk::volume> im;
    disk::entry dir;
    std::vector<disk::entry> es;
    bool damaged = false;
    if (!image_entry(r.drive, {r.host.begin(), r.host.end() - 1}, im, dir) ||
        !disk::list(*im, dir.key, es, damaged))
        return false;
    const auto it = std::find_if(es.begin(), es.end(), [&](const disk::entry& x) {
        return !x.directory && x.name.size() == name.size() && ci_equal{}(x.name, name);
    });
    if (it == es.end() || it->eof != static_cast<long>(data.size())) return false;
    std::size_t at = 0;
    return disk::read_file(*im, *it,
                           [&](const unsigned char* p, std::size_t n) {
                               if (at + n > data.size() || std::memcmp(p, data.data() + at, n) != 0)
                                   return false;
                               at += n;
                               return true;
                           }) &&
           at == data.size();
}

} // namespace

std::string image_host_name_for(const resolved& dir, std::string_view host) {
    const disk::new_file n = entry_for_host(dir.drive, host);
    const std::string made = listed_name(n);
    // Only the Apple kinds keep an extension a panel lists (a BIN file's
    // is hidden, or cut off with a long name): no such file can be made.
    if (!ci_equal{}(extension_of(made), extension_of(host))) return {};
    // Host names that differ only in letter case are one ProDOS name: the
    // file already there is the one written.
    std::shared_ptr<const disk::volume> im;
    disk::entry d;
    std::vector<disk::entry> es;
    bool damaged = false;
    if (image_entry(dir.drive, dir.host, im, d) && d.directory &&
        disk::list(*im, d.key, es, damaged))
        for (const disk::entry& e : es)
            if (!e.directory && e.file_type == n.file_type && ci_equal{}(e.name, n.name))
                return image_host_name(e);
    return made;
}

bool image_lists_new_file(const resolved& r) {
    return ci_equal{}(extension_of(listed_name(entry_for_new_file(r))), extension_of(r.last_token));
}

const char* image_refuses_new_file(const resolved& r) {
    const std::string& root = state().drives[r.drive].root;
    struct stat sb;
    std::shared_ptr<const disk::volume> v;
    if (::stat(root.c_str(), &sb) != 0 || !(v = image_at(root, sb))) return nullptr;
    const disk::new_file n = entry_for_new_file(r);
    if (disk::holds(*v, n)) return nullptr;
    return disk::is_appleworks_type(n.file_type) ? "AppleWorks files need a ProDOS disk." : "";
}

int image_mkdir(const resolved& r) {
    unsigned dir = 0;
    if (!parent_key(r, dir)) return -1;
    // A DOS 3.3 catalog holds files only: a disk that is written all the
    // same, which is not to be called write-protected.
    std::shared_ptr<const disk::volume> v;
    disk::entry root;
    if (image_entry(r.drive, {}, v, root) && v->kind() == disk::volume_kind::dos33 &&
        v->may_write()) {
        errno = ENOTSUP;
        return -1;
    }
    const disk::new_file e = name_for(r.drive, r.last_token, true);
    return edit_image(r.drive, [&](disk::edit& ed) {
        unsigned key = 0;
        disk::write_result found = parent_in(ed.view(), r, dir);
        return found == disk::write_result::ok ? ed.make_dir(dir, e, key) : found;
    });
}

int image_remove(const resolved& r) {
    unsigned dir = 0;
    disk::entry e;
    if (!parent_key(r, dir) || !own_entry(r, e) || locked(e)) return -1;
    return edit_image(r.drive, [&](disk::edit& ed) {
        disk::entry now;
        disk::write_result found = parent_in(ed.view(), r, dir);
        if (found == disk::write_result::ok) found = own_in(ed.view(), r, e, now);
        return found == disk::write_result::ok ? ed.remove(dir, now.name) : found;
    });
}

int image_rename(const resolved& from, const resolved& to, bool recase) {
    if (std::vector<std::string>(from.host.begin(), from.host.end() - 1) !=
        std::vector<std::string>(to.host.begin(), to.host.end() - 1)) {
        errno = EXDEV; // only within its directory
        return -1;
    }
    unsigned dir = 0;
    disk::entry e;
    if (!parent_key(from, dir) || !own_entry(from, e) || locked(e)) return -1;
    // A file is named as one made under `to` would be (a name the directory
    // knows keeps its host name's letters), unless only its case changes.
    disk::new_file n = e.directory || recase ? name_for(to.drive, to.last_token, e.directory)
                                             : entry_for_new_file(to);
    // A type none of our extensions names stays what it was.
    const bool ours = !disk::extension_of_type(e.file_type).empty();
    if (!e.directory && n.file_type == 0x06 && !ours) {
        n.file_type = e.file_type;
        n.aux_type = e.aux_type;
    }
    const int done = edit_image(from.drive, [&](disk::edit& ed) {
        disk::entry now;
        disk::write_result found = parent_in(ed.view(), from, dir);
        if (found == disk::write_result::ok) found = own_in(ed.view(), from, e, now);
        return found == disk::write_result::ok ? ed.rename(dir, now.name, n) : found;
    });
    // A change of letter case keeps the file's DOS name (an AppleWorks
    // file's lists in its new letters; any other's stays as it was).
    if (done == 0 && recase && from.names) from.names->recase(from.id, listed_name(n, e.directory));
    return done;
}

int image_add_file(const resolved& r, const std::string& host_file, bool replace) {
    unsigned dir = 0;
    disk::entry old;
    if (!parent_key(r, dir) || (replace && !own_entry(r, old))) return -1;
    if (!replace && !image_lists_new_file(r)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(host_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::vector<unsigned char> data;
    unsigned char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return -1;
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
        if (data.size() > 0xFFFFFF) { // more than a ProDOS file holds
            ::close(fd);
            errno = EFBIG;
            return -1;
        }
    }
    ::close(fd);
    const disk::new_file e = entry_for_new_file(r);
    const int done = edit_image(r.drive, [&](disk::edit& ed) {
        disk::write_result found = parent_in(ed.view(), r, dir);
        if (found != disk::write_result::ok) return found;
        if (replace) {
            disk::entry now;
            if ((found = own_in(ed.view(), r, old, now)) != disk::write_result::ok) return found;
            const disk::write_result gone = ed.remove(dir, now.name);
            if (gone != disk::write_result::ok) return gone;
        }
        return ed.add_file(dir, e, data);
    });
    if (done != 0) return done;
    if (!reads_back(r, e.name, data)) {
        errno = EIO; // rewritten by another program since: a move keeps its source
        return -1;
    }
    return 0;
}

} // namespace dos::detail
