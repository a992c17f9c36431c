// SPDX-License-Identifier: MIT
// Disk images as drives. A letter mapped to an image file shows the
// volume's directories through the same listings as a host directory.
// Below such a root, a path names entries by their host-like names (the
// image's name in the letter case AppleWorks gives it, made safe, with an
// extension from the file type), so path resolution and directory search
// need nothing of their own. Images are opened read-only and kept while
// their size and modification time stay.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>

#include "disks/apple_kinds.h"
#include "disks/edit/working_copy.h"
#include "disks/volume.h"
#include "platform/dos/dos_drive.h"
#include "platform/dos/image/image_internal.h"

namespace dos::detail {

namespace {

constexpr std::size_t Kept_images = 4;

struct kept_image {
    std::string path;
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime;
    std::shared_ptr<const disk::volume> im;
    unsigned long used;
};
std::vector<kept_image> images;
unsigned long image_clock = 0;
// Images whose directory was looked through for working copies a killed
// shell left.
std::vector<std::string> swept;

// The panels' extensions: a file of any other type must not look like one.
constexpr std::array<std::string_view, 9> Panel_exts = {"AWP", "ADB", "ASP", "GWP", "DBF",
                                                        "DTF", "TXT", "WK1", "WP"};

bool same_file(const kept_image& k, const struct stat& sb) {
    return k.dev == sb.st_dev && k.ino == sb.st_ino && k.size == sb.st_size &&
           k.mtime.tv_sec == sb.st_mtim.tv_sec && k.mtime.tv_nsec == sb.st_mtim.tv_nsec;
}

void pack_date(const disk::date_time& t, unsigned short& date, unsigned short& time) {
    if (t.year < 1980 || t.year > 2107) { // no date (or before DOS had one): 1-01-80 0:00
        date = 1 << 5 | 1;
        time = 0;
        return;
    }
    date = static_cast<unsigned short>((t.year - 1980) << 9 | t.month << 5 | t.day);
    time = static_cast<unsigned short>(t.hour << 11 | t.minute << 5);
}

std::vector<std::string> components_below(const std::string& root, const std::string& dir) {
    std::vector<std::string> comps;
    std::size_t i = root.size() + 1;
    while (i < dir.size()) {
        std::size_t j = dir.find('/', i);
        if (j == std::string::npos) j = dir.size();
        if (j > i) comps.emplace_back(dir.substr(i, j - i));
        i = j + 1;
    }
    return comps;
}

} // namespace

std::string image_host_name(const disk::entry& e) {
    std::string n;
    for (char c : disk::appleworks_name(e)) {
        const auto u = static_cast<unsigned char>(c);
        n += (u < 0x20 || u == 0x7F || c == '/' || c == '\\') ? '_' : c;
    }
    if (n.empty() || n[0] == '.') n.insert(n.begin(), '_');
    if (e.directory) return n;
    if (const std::string_view ext = disk::extension_of_type(e.file_type); !ext.empty())
        return n + '.' + std::string(ext);
    const std::size_t dot = n.rfind('.');
    if (dot != std::string::npos) {
        const std::string tail = ascii::upper(std::string_view(n).substr(dot + 1));
        if (std::find(Panel_exts.begin(), Panel_exts.end(), tail) != Panel_exts.end()) n[dot] = '_';
    }
    return n;
}

file_key image_file_key(const disk::entry& e) {
    auto packed = [](const disk::date_time& t) {
        return static_cast<std::uint64_t>(t.year) << 20 |
               static_cast<std::uint64_t>(t.month) << 16 | static_cast<std::uint64_t>(t.day) << 11 |
               static_cast<std::uint64_t>(t.hour) << 6 | static_cast<std::uint64_t>(t.minute);
    };
    return {packed(e.created) << 32 | packed(e.modified),
            static_cast<std::uint64_t>(e.key) << 40 |
                static_cast<std::uint64_t>(e.eof & 0xFFFFFF) << 16 |
                static_cast<std::uint64_t>(e.file_type) << 8 | e.form << 1 | 1};
}

std::shared_ptr<const disk::volume> image_at(const std::string& path, const struct stat& sb) {
    for (kept_image& k : images) {
        if (k.path != path) continue;
        if (same_file(k, sb)) {
            k.used = ++image_clock;
            return k.im;
        }
        std::erase_if(images, [&](const kept_image& x) { return x.path == path; });
        break;
    }
    if (std::find(swept.begin(), swept.end(), path) == swept.end()) {
        swept.push_back(path);
        disk::sweep_working_copies(path);
    }
    disk::open_result r;
    std::shared_ptr<const disk::volume> im = disk::open_volume(path, r);
    if (!im) return nullptr;
    if (images.size() >= Kept_images)
        images.erase(std::min_element(
            images.begin(), images.end(),
            [](const kept_image& a, const kept_image& b) { return a.used < b.used; }));
    images.push_back(
        kept_image{path, sb.st_dev, sb.st_ino, sb.st_size, sb.st_mtim, im, ++image_clock});
    return im;
}

namespace {

template <class Volume>
bool walk(const Volume& v, const std::vector<std::string>& comps, disk::entry& out) {
    out = disk::entry{};
    out.directory = true;
    out.key = disk::root_key(v);
    std::vector<disk::entry> es;
    for (const std::string& c : comps) {
        bool damaged = false;
        if (!out.directory || !disk::list(v, out.key, es, damaged)) {
            errno = out.directory ? EIO : ENOTDIR;
            return false;
        }
        const auto it = std::find_if(es.begin(), es.end(),
                                     [&](const disk::entry& e) { return image_host_name(e) == c; });
        if (it == es.end()) {
            errno = ENOENT;
            return false;
        }
        out = *it;
    }
    return true;
}

} // namespace

bool entry_in(const disk::volume& im, const std::vector<std::string>& comps, disk::entry& out) {
    return walk(im, comps, out);
}

bool image_entry(int drive, const std::vector<std::string>& comps,
                 std::shared_ptr<const disk::volume>& im, disk::entry& out) {
    const std::string& root = state().drives[drive].root;
    struct stat sb;
    if (::stat(root.c_str(), &sb) != 0 || !(im = image_at(root, sb))) {
        errno = EIO;
        return false;
    }
    return walk(*im, comps, out);
}

std::shared_ptr<listing> scan_image(const std::string& dir, int drive, const struct stat& sb) {
    std::shared_ptr<const disk::volume> im;
    disk::entry where;
    const std::vector<std::string> comps = components_below(state().drives[drive].root, dir);
    if (!image_entry(drive, comps, im, where)) return nullptr;
    std::vector<disk::entry> es;
    bool damaged = false; // a damaged directory shows what could be read
    if (!where.directory || !disk::list(*im, where.key, es, damaged)) {
        errno = where.directory ? EIO : ENOTDIR;
        return nullptr;
    }
    auto l = std::make_shared<listing>();
    l->dir = dir;
    // "." and ".." carry the dates of the directories they stand for: their
    // own entries', and the image file's for the root (it has no entry) or
    // a directory stored with no date.
    unsigned short image_date = 0, image_time = 0;
    pack_time(sb.st_mtim.tv_sec, image_date, image_time);
    const auto date_of = [&](const disk::entry* e, unsigned short& date, unsigned short& time) {
        if (e && e->modified.year != 0) {
            pack_date(e->modified, date, time);
        } else {
            date = image_date;
            time = image_time;
        }
    };
    date_of(comps.empty() ? nullptr : &where, l->self_date, l->self_time);
    disk::entry parent;
    const bool below_root = comps.size() > 1 && walk(*im, {comps.begin(), comps.end() - 1}, parent);
    date_of(below_root ? &parent : nullptr, l->parent_date, l->parent_time);
    l->details.reserve(es.size());
    std::string host_bytes;
    std::vector<std::uint32_t> host_ends;
    std::vector<unsigned char> attribs;
    host_ends.reserve(es.size());
    attribs.reserve(es.size());
    for (const disk::entry& e : es) {
        entry_info info;
        host_bytes += image_host_name(e);
        host_ends.push_back(static_cast<std::uint32_t>(host_bytes.size()));
        unsigned char attrib = e.directory ? FA_DIREC : FA_ARCH;
        if (e.locked) attrib |= FA_RDONLY;
        attribs.push_back(attrib);
        info.attrib = attrib;
        pack_date(e.modified, info.fdate, info.ftime);
        info.size = e.directory ? 0 : e.eof;
        info.file = image_file_key(e);
        l->details.push_back(info);
    }
    // Names are kept per directory of the image for the program's life: the
    // drive's image path (hashed, inverted so that no host device has it)
    // and the directory's key block. Not the image file's inode: every change
    // made here renames a new image file over the old one, as an emulator's
    // save may, and the aliases must not move with it.
    const std::uint64_t image_id = std::hash<std::string>{}(state().drives[drive].root);
    finish_listing(*l, std::move(host_bytes), std::move(host_ends), std::move(attribs), sb,
                   drive_of(drive).aliases_of({~image_id, where.key}));
    return l;
}

void forget_all_images() {
    images.clear();
}

} // namespace dos::detail
