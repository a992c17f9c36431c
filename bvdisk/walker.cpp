// SPDX-License-Identifier: MIT
#include "bvdisk/walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bvdisk/host_names.h"
#include "common/ascii.h"
#include "disks/image.h"

namespace bvdisk {

namespace {

// Images and archives inside images and archives, but not without end: a
// crafted file may hold itself.
constexpr int Max_depth = 8;

// Walks host folders, disk images and archives, nested ones included, and emits one job for each
// thing worth reporting, converting or copying. walk_source starts walk_host, which recurses
// through folders and gives regular files to walk_host_file; a file that opens as a volume goes on
// to walk_volume, walk_dir and found_file, which may open another volume inside. The vector `out`
// holds the path under the output folder and is shared by the whole recursion, so each push needs
// its pop. Results of earlier runs are consulted before records are emitted, letting a repeated
// run pass over finished work.
std::string extension_of(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string{} : ascii::upper(name.substr(dot + 1));
}

std::string stem_of(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // A leading dot starts no extension here, so ".awp" stays whole, while "a.tar.gz" gives
    // "a.tar".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A name an image or archive has.
bool container_name(const std::string& name) {
    static constexpr const char* Exts[] = {"SHK", "SDK", "BXY", "BNY", "BQY", "PO", "DO", "DSK",
                                           "2MG", "NIB", "NB2", "WOZ", "DC",  "GZ", "HDV"};
    const std::string ext = extension_of(name);
    for (const char* e : Exts)
        if (ext == e) return true;
    return false;
}

// A file in a volume worth trying as an image or archive: a ShrinkIt or
// Binary II file by type, a name saying so, or the size of a floppy.
bool may_be_container(const item& it) {
    // Checked first, so that files of impossible size are never read just to try them.
    if (it.size <= 0 || it.size > disk::Max_image_bytes) return false;
    return it.file_type == 0xE0 || container_name(it.shown) || it.size == 143360 ||
           it.size == 819200;
}

data_kind kind_of_host_name(const std::string& name) {
    const std::string ext = extension_of(name);
    if (ext == "AWP") return data_kind::awp;
    if (ext == "ADB") return data_kind::adb;
    if (ext == "ASP") return data_kind::asp;
    if (ext == "GWP") return data_kind::gwp;
    return data_kind::none;
}

bool read_host_file(const std::string& path, std::vector<unsigned char>& out, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat sb;
    if (fd < 0 || ::fstat(fd, &sb) != 0) {
        why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    // Refused before the buffer is sized, so a huge file costs no memory.
    if (sb.st_size > disk::Max_image_bytes) {
        ::close(fd);
        why = "is larger than any AppleWorks file";
        return false;
    }
    out.resize(static_cast<std::size_t>(sb.st_size));
    std::size_t got = 0;
    // read may return less than asked, so it is repeated until the buffer is full or the file
    // ends; a call broken by a signal is tried again.
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A file that shrank after fstat leaves unused bytes at the end, which are cut off here.
    out.resize(got);
    return true;
}

// The name the top of a source gets under DIR: its last component, or the
// folder's own name for "." and the like.
std::string top_name(const std::string& arg) {
    std::string a = arg;
    // The size test keeps "/" itself. Its last component is empty, even after realpath, so it ends
    // up as "root".
    while (a.size() > 1 && a.back() == '/')
        a.pop_back();
    std::string last = a.substr(a.rfind('/') + 1);
    if (last.empty() || last == "." || last == "..") {
        char buf[PATH_MAX];
        if (::realpath(a.c_str(), buf)) {
            const std::string real = buf;
            last = real.substr(real.rfind('/') + 1);
        }
    }
    return safe_host_name(last.empty() ? "root" : last);
}

} // namespace

// With parts {"disks", "A"} and name "x.txt" the result is "disks/A/x.txt"; without parts it is
// the bare name.
std::string join_path(const std::vector<std::string>& parts, const std::string& name) {
    std::string p;
    for (const std::string& s : parts)
        p += s + "/";
    return p + name;
}

std::string unique_name(std::set<std::string>& used, const std::string& stem,
                        const std::string& extension) {
    // The name is made fit for the host before the lookup, because two different names may become
    // the same one.
    std::string name = safe_host_name(stem + extension, extension.size());
    // Numbering starts at 2: a second "LETTER" with extension ".txt" is tried as "LETTER~2.txt",
    // then "LETTER~3.txt", until one is free.
    for (int n = 2; used.count(name); ++n)
        name = safe_host_name(stem + "~" + std::to_string(n) + extension, extension.size() + 4);
    used.insert(name);
    return name;
}

void walker::walk_source(const std::string& arg) {
    // The single entry marks the source itself; walk_host relies on that size to tell a link named
    // by the user from one met on the way.
    std::vector<std::string> out{top_name(arg)};
    std::string shown = arg;
    // Record keys use this form, so "disks" and "disks/" given in different runs match the same
    // earlier results.
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    walk_host(arg, shown, out);
}

void walker::report(record rec) {
    job j;
    j.rec = std::move(rec);
    // Derived from the kind, so a record for an image, archive or folder must have its kind set
    // before it comes here.
    j.container = j.rec.kind == "container";
    emit_(std::move(j));
}

bool walker::done_before(const record& rec) const {
    if (!s_.earlier) return false;
    const std::string key = record_key(rec.source, rec.path);
    const auto it = s_.earlier->results.find(key);
    if (it == s_.earlier->results.end()) return false;
    const std::string& res = it->second;
    // Refused, skipped, damaged, existing and container results count as done without a look at
    // the disk, so those files are not tried again while the earlier report is in use.
    if (res != result::converted && res != result::lossy && res != result::extracted) return true;
    // Converted before: done while its target is still there.
    const auto t = s_.earlier->targets.find(key);
    struct stat sb;
    // The target is looked up relative to the output folder, so deleting a converted file is
    // enough to have it made again.
    return t != s_.earlier->targets.end() &&
           ::fstatat(s_.out_fd, t->second.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0;
}

bool walker::target_exists(const std::vector<std::string>& out, const std::string& name) const {
    struct stat sb;
    // A symbolic link at that place counts as existing, even when it points nowhere.
    return ::fstatat(s_.out_fd, join_path(out, name).c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0;
}

void walker::walk_host(const std::string& path, const std::string& shown,
                       std::vector<std::string>& out) {
    if (stopping()) return;
    struct stat sb;
    // lstat shows a link as a link; the stat below then replaces sb with what it points to, so
    // links to regular files are walked like files.
    if (::lstat(path.c_str(), &sb) != 0) {
        record rec;
        rec.source = shown;
        rec.type = "host";
        rec.kind = "container";
        rec.result = result::damaged;
        rec.cause = std::strerror(errno);
        return report(std::move(rec));
    }
    if (S_ISLNK(sb.st_mode) && ::stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) &&
        out.size() > 1)
        return; // a link to a folder inside a source: not followed, so no walk loops
    if (!S_ISDIR(sb.st_mode)) {
        // Devices, sockets, FIFOs and dangling links pass without a record.
        if (S_ISREG(sb.st_mode)) walk_host_file(path, shown, out);
        return;
    }
    // Compared by device and inode, so the output folder is recognised under any path; otherwise
    // the run would walk its own targets.
    if (sb.st_dev == s_.out_dev && sb.st_ino == s_.out_ino) return; // what this run writes
    DIR* d = ::opendir(path.c_str());
    if (!d) {
        record rec;
        rec.source = shown;
        rec.type = "folder";
        rec.kind = "container";
        rec.result = result::damaged;
        rec.cause = std::strerror(errno);
        return report(std::move(rec));
    }
    // All names are read and the folder closed before descending, so deep trees do not pile up
    // open handles. Sorting makes the order the same from run to run.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        // `out` gets the name made fit for the host, while the path opened keeps the real one.
        out.push_back(safe_host_name(n));
        walk_host(path + "/" + n, shown + "/" + n, out);
        out.pop_back();
        // Tested after the pop, so `out` is balanced on an early return too.
        if (stopping()) return;
    }
}

void walker::walk_host_file(const std::string& path, const std::string& shown,
                            std::vector<std::string>& out) {
    opened_volume v;
    std::string why;
    record rec;
    rec.source = shown;
    rec.type = "host";
    // Every regular file is tried as a volume, whatever it is called; its name matters only when
    // that fails.
    if (open_location(path, v, why)) {
        rec.kind = "container";
        rec.type = v.archive ? "archive" : "image";
        rec.result = result::container;
        ++containers_;
        // Only the record is left out when done before. The contents are still walked, since each
        // file inside has its own key and may be unfinished.
        if (!done_before(rec)) report(rec);
        walk_volume(v, shown, out, 0);
        return;
    }
    const data_kind kind = kind_of_host_name(shown);
    // The reason comes back only as text, so it is compared with the text for "not an image". A
    // "games.dsk" that is no image is reported as damaged, while a "letter.txt" goes on below.
    if (why != open_failure(disk::open_result::not_image) || container_name(shown)) {
        // Named or made like an image or archive, but damaged.
        rec.kind = "container";
        rec.result = result::damaged;
        rec.cause = why;
        if (!done_before(rec)) report(std::move(rec));
        return;
    }
    rec.kind = kind_name(kind);
    std::vector<unsigned char> data;
    // by_kind is indexed by the enum's value, so its entries must follow the order of data_kind.
    // An empty program means this kind is not converted.
    if (kind != data_kind::none && s_.by_kind[static_cast<int>(kind)].program.size() &&
        !done_before(rec)) {
        if (!read_host_file(path, data, why)) {
            rec.result = result::skipped;
            rec.cause = why;
            return report(std::move(rec));
        }
        rec.size = static_cast<long long>(data.size());
        // A loose file's target goes beside where the folder's files go.
        std::vector<std::string> parent(out.begin(), out.end() - 1);
        names used; // host names in one folder are unique already
        data_job(std::move(rec), std::move(data), kind, parent, stem_of(out.back()), used);
        return;
    }
    if (done_before(rec)) return;
    struct stat sb;
    // stat follows a link, so the size is that of the file it leads to, or 0 if it is gone by now.
    rec.size = ::stat(path.c_str(), &sb) == 0 ? static_cast<long long>(sb.st_size) : 0;
    rec.result = result::skipped;
    rec.cause = kind == data_kind::none
                    ? "not a data file"
                    : "not converted (--" + std::string(kind_name(kind)) + " none)";
    report(std::move(rec));
}

void walker::walk_volume(const opened_volume& v, const std::string& source,
                         std::vector<std::string>& out, int depth) {
    walk_dir(v, top_item(v), source, "", out, depth);
}

void walker::walk_dir(const opened_volume& v, const item& dir, const std::string& source,
                      const std::string& inside, std::vector<std::string>& out, int depth) {
    std::vector<item> items;
    bool damaged = false;
    // A damaged directory gets a record, but whatever entries were listed are still walked below.
    if (!list_items(v, dir, items, damaged) || damaged) {
        record rec;
        rec.source = source;
        // "/" keeps the key of a damaged top directory apart from that of its container, which has
        // the same source and an empty path.
        rec.path = inside.empty() ? "/" : inside;
        rec.type = "DIR";
        rec.kind = "container";
        rec.result = result::damaged;
        rec.cause = items.empty()
                        ? "the directory cannot be read"
                        : "the directory is damaged; the entries that could be read were walked";
        if (!done_before(rec)) report(std::move(rec));
    }
    // One set for each directory, shared by its files and subfolders, since they all land in the
    // same output folder.
    names used;
    for (const item& it : items) {
        if (stopping()) return;
        const std::string path = inside.empty() ? it.shown : inside + "/" + it.shown;
        if (it.directory) {
            out.push_back(unique_name(used, it.shown, ""));
            walk_dir(v, it, source, path, out, depth);
            out.pop_back();
        } else {
            found_file(v, it, source, path, out, used, depth);
        }
    }
}

void walker::found_file(const opened_volume& v, const item& it, const std::string& source,
                        const std::string& path, std::vector<std::string>& out, names& used,
                        int depth) {
    record rec;
    rec.source = source;
    rec.path = path;
    rec.type = prodos_type_name(it.file_type);
    rec.size = it.size;
    const data_kind kind = kind_of_type(it.file_type);
    rec.kind = kind_name(kind);
    const conversion& conv = s_.by_kind[static_cast<int>(kind)];
    std::vector<unsigned char> data;
    std::string why;
    // A data file with a converter is settled here and never tried as a container, whatever its
    // name or size.
    if (kind != data_kind::none && !conv.program.empty()) {
        if (done_before(rec)) {
            unique_name(used, it.shown, conv.extension); // keeps the names of those after
            return;
        }
        if (!read_item(v, it, data, why)) {
            rec.result = result::skipped;
            rec.cause = why;
            return report(std::move(rec));
        }
        return data_job(std::move(rec), std::move(data), kind, out, it.shown, used);
    }
    // The cheap tests come before the read. Volumes opened from the host are at depth 0, so one at
    // depth 8 has its files listed but not opened as containers.
    if (depth < Max_depth && may_be_container(it) && read_item(v, it, data, why)) {
        opened_volume inner;
        if (open_bytes(std::move(data), inner, why)) {
            record c = rec;
            c.kind = "container";
            c.result = result::container;
            ++containers_;
            if (!done_before(c)) report(c);
            out.push_back(unique_name(used, it.shown, ""));
            // The source grows by a colon and the path inside, as in "disk.po:DIR/INNER.SHK", so
            // keys stay distinct between nested volumes. `inner` must outlive this call, which
            // reads from it.
            walk_volume(inner, source + ":" + path, out, depth + 1);
            out.pop_back();
            return;
        }
        // With raw set, a container that will not open goes on below and is copied out as it is.
        if (container_name(it.shown) && !s_.raw) {
            rec.kind = "container";
            rec.result = result::damaged;
            rec.cause = why;
            if (!done_before(rec)) report(std::move(rec));
            return;
        }
        // The bytes were moved away above; clearing puts the vector in a known state before it is
        // filled again.
        data.clear();
    }
    if (done_before(rec)) {
        // Claims the name raw_job would have claimed, so a later file with the same name gets the
        // same "~2" as before.
        if (s_.raw) unique_name(used, host_name_for(it.shown, it.file_type, false), "");
        return;
    }
    if (s_.raw) {
        if (!read_item(v, it, data, why)) {
            rec.result = result::skipped;
            rec.cause = why;
            return report(std::move(rec));
        }
        return raw_job(std::move(rec), std::move(data), out,
                       host_name_for(it.shown, it.file_type, false), used);
    }
    rec.result = result::skipped;
    rec.cause =
        kind == data_kind::none ? "not a data file" : "not converted (--" + rec.kind + " none)";
    report(std::move(rec));
}

void walker::data_job(record rec, std::vector<unsigned char> data, data_kind kind,
                      const std::vector<std::string>& out, const std::string& stem, names& used) {
    const conversion& conv = s_.by_kind[static_cast<int>(kind)];
    job j;
    j.what = job::work::convert;
    j.converter = conv.program;
    send(std::move(j), std::move(rec), std::move(data), out,
         unique_name(used, stem, conv.extension));
}

void walker::raw_job(record rec, std::vector<unsigned char> data,
                     const std::vector<std::string>& out, const std::string& name, names& used) {
    job j;
    j.what = job::work::raw;
    send(std::move(j), std::move(rec), std::move(data), out, unique_name(used, name, ""));
}

void walker::send(job j, record rec, std::vector<unsigned char> data,
                  const std::vector<std::string>& out, std::string name) {
    j.rec = std::move(rec);
    j.out_dir = out;
    // Set before the join below, which reads it. The target is recorded even when it already
    // exists, so the report tells which file was in the way.
    j.out_name = std::move(name);
    j.rec.target = join_path(out, j.out_name);
    if (!s_.force && target_exists(out, j.out_name)) {
        // The job goes out without the file's bytes, as only the record is wanted.
        j.what = job::work::report_only;
        j.rec.result = result::exists;
        j.rec.cause = "the target exists (give --force to replace it)";
    } else {
        j.data = std::move(data);
    }
    emit_(std::move(j));
}

} // namespace bvdisk
