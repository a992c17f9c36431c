// SPDX-License-Identifier: MIT
#include "bvdisk/location.h"

#include <sys/stat.h>

#include <cstdio>

#include "common/ascii.h"
#include "disks/archives/archive.h"

namespace bvdisk {

namespace {

// Turns an IMAGE:PATH argument into an open volume and the volume's entries into items that can be
// listed, found by path and read. Opening fills an opened_volume and notes its kind; find_item
// then starts at top_item and goes down one directory at a time through list_items, which converts
// each library entry here. An item keeps the raw entry, because read_item hands that back to the
// library for the file's bytes. The overloads taking an opened_volume forward to those taking a
// disk::volume, so v.vol must be set before they are called. Functions with a `why` explain a
// false return there.
item item_of(const disk::entry& e) {
    item it;
    it.name = e.name;
    it.shown = disk::appleworks_name(e);
    it.file_type = e.file_type;
    it.aux_type = e.aux_type;
    it.directory = e.directory;
    it.locked = e.locked;
    it.size = e.eof;
    it.modified = e.modified;
    it.created = e.created;
    it.key = e.key;
    it.dos_type = e.form; // on a DOS 3.3 volume, its type byte
    it.raw = e;
    return it;
}

// Equal lengths are checked first, so names of different length are never converted.
bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ascii::upper(a) == ascii::upper(b);
}

// Both open functions call this once v.vol is set. Each flag is assigned whether true or not, so a
// reused opened_volume keeps nothing from the volume before.
void note_kind(opened_volume& v) {
    const disk::volume_kind k = v.vol->kind();
    v.dos33 = k == disk::volume_kind::dos33;
    v.archive = k == disk::volume_kind::nufx || k == disk::volume_kind::binary2;
}

} // namespace

void split_location(const std::string& arg, std::string& image, std::string& path) {
    struct stat sb;
    for (std::size_t colon = arg.find(':'); colon != std::string::npos;
         colon = arg.find(':', colon + 1)) {
        const std::string head = arg.substr(0, colon);
        // A directory does not count as an image, so the search goes on to the next colon. For
        // "a:b.po:DIR/F" with no file "a", the second try finds "a:b.po" and leaves "DIR/F" as the
        // path.
        if (::stat(head.c_str(), &sb) == 0 && !S_ISDIR(sb.st_mode)) {
            image = head;
            path = arg.substr(colon + 1);
            return;
        }
    }
    // No part before a colon names a file, so the whole argument is the image name and
    // open_location reports it if it is missing.
    image = arg;
    path.clear();
}

// The texts have no subject, because callers print them after the image's name and a colon.
const char* open_failure(disk::open_result r) {
    switch (r) {
    case disk::open_result::ok:
        return "opened";
    case disk::open_result::unreadable:
        return "cannot be read";
    case disk::open_result::not_image:
        return "is no disk image or archive of a kind we read";
    case disk::open_result::bad_header:
        return "has a damaged header";
    case disk::open_result::bad_gzip:
        return "is damaged gzip data, or inflates past 32 MB";
    case disk::open_result::bad_archive:
        return "is a damaged archive";
    case disk::open_result::flux_only:
        return "holds only flux timings, which are not read";
    }
    // Reached only for a value that the switch does not list.
    return "cannot be opened";
}

bool open_location(const std::string& path, opened_volume& out, std::string& why) {
    struct stat sb;
    if (::stat(path.c_str(), &sb) != 0) {
        why = "no such file";
        return false;
    }
    if (S_ISDIR(sb.st_mode)) {
        why = "is a directory";
        return false;
    }
    disk::open_result r = disk::open_result::ok;
    out.vol = disk::open_volume(path, r);
    if (!out.vol) {
        why = open_failure(r);
        return false;
    }
    note_kind(out);
    return true;
}

// Tries the bytes as a disk image first and as an archive second, since an image and an archive
// are opened by different library calls.
bool open_bytes(std::vector<unsigned char> bytes, opened_volume& out, std::string& why) {
    disk::open_result r = disk::open_result::ok;
    std::vector<unsigned char> copy = bytes; // open_memory keeps what it is given
    if (std::unique_ptr<disk::image> im = disk::open_memory(std::move(copy), r)) {
        out.vol = disk::block_volume(std::move(im));
        note_kind(out);
        return true;
    }
    // Only not_image leads on to the archive attempt. Any other result, such as bad_header, means
    // the bytes were taken for an image, and that reason is the one reported.
    if (r != disk::open_result::not_image) {
        why = open_failure(r);
        return false;
    }
    // The last use of `bytes`, so they can be moved and not copied again.
    std::unique_ptr<disk::archive_volume> a = disk::open_archive_memory(std::move(bytes), r);
    if (!a) {
        why = open_failure(r);
        return false;
    }
    out.vol = std::move(a);
    note_kind(out);
    return true;
}

item top_item(const opened_volume& v) {
    return top_item(*v.vol);
}

// No directory entry describes the top, so its item is made up from the root key. Its names and
// path stay empty, which find_item relies on when it joins paths.
item top_item(const disk::volume& v) {
    item it;
    it.directory = true;
    it.key = v.root_key();
    it.raw.directory = true;
    it.raw.key = it.key;
    return it;
}

bool list_items(const opened_volume& v, const item& dir, std::vector<item>& out, bool& damaged) {
    return list_items(*v.vol, dir, out, damaged);
}

bool list_items(const disk::volume& v, const item& dir, std::vector<item>& out, bool& damaged) {
    std::vector<disk::entry> es;
    // Cleared before the listing is tried, so a false return leaves no items of an earlier
    // directory.
    out.clear();
    if (!disk::list(v, dir.key, es, damaged)) return false;
    out.reserve(es.size());
    for (const disk::entry& e : es)
        out.push_back(item_of(e));
    return true;
}

bool find_item(const opened_volume& v, const std::string& path, item& out, std::string& why) {
    return find_item(*v.vol, path, out, why);
}

void split_parent(const std::string& path, std::string& parent, std::string& last) {
    std::string p = path;
    // Trailing slashes go first: "DIR/SUB/" gives "DIR" and "SUB". A name without a slash, or with
    // only a leading one, gets an empty parent, and "/" leaves both parts empty.
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    const std::size_t slash = p.rfind('/');
    parent = slash == std::string::npos ? std::string{} : p.substr(0, slash);
    last = slash == std::string::npos ? p : p.substr(slash + 1);
}

bool find_item(const disk::volume& v, const std::string& path, item& out, std::string& why) {
    out = top_item(v);
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(at, slash - at);
        at = slash + 1;
        // Empty components are skipped, so "", "/" and "A//B" all work, and the first two give the
        // top directory.
        if (part.empty()) continue;
        // Tested only when a further component follows, so a file is accepted as the last part of
        // a path but not in the middle.
        if (!out.directory) {
            why = out.name + " is not a directory";
            return false;
        }
        std::vector<item> children;
        bool damaged = false;
        if (!list_items(v, out, children, damaged)) {
            why = "the directory cannot be read";
            return false;
        }
        const item* hit = nullptr;
        // Exact names are tried over the whole directory before letter case is ignored, so an
        // exact match wins over one differing in case. Within a pass the last match counts, as
        // neither loop stops early.
        for (const item& c : children)
            if (c.name == part || c.shown == part) hit = &c;
        if (!hit)
            for (const item& c : children)
                if (same_name(c.name, part) || same_name(c.shown, part)) hit = &c;
        if (!hit) {
            why = "no such file or directory: " + path;
            return false;
        }
        // Saved before `out` is overwritten, because the items from list_items carry no path of
        // their own.
        const std::string up = out.path;
        out = *hit;
        out.path = up.empty() ? hit->shown : up + "/" + hit->shown;
    }
    return true;
}

bool read_item(const opened_volume& v, const item& it, std::vector<unsigned char>& out,
               std::string& why) {
    out.clear();
    if (it.directory) {
        why = "is a directory";
        return false;
    }
    // Checked before the reserve below, so a damaged entry with a huge size cannot ask for that
    // much memory.
    if (it.size > disk::Max_image_bytes) {
        why = "is larger than any file a disk holds";
        return false;
    }
    out.reserve(static_cast<std::size_t>(it.size));
    const bool ok = disk::read_file(*v.vol, it.raw, [&](const unsigned char* p, std::size_t n) {
        // The limit is applied again to the bytes that arrive, which need not agree with the size
        // in the entry.
        if (out.size() + n > static_cast<std::size_t>(disk::Max_image_bytes)) return false;
        out.insert(out.end(), p, p + n);
        return true;
    });
    if (!ok) why = v.vol->why_unreadable(it.raw);
    return ok;
}

std::string format_date(const disk::date_time& t) {
    // Year 0 stands for no date; print_item shows the empty string as "<no date>".
    if (t.year == 0) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return buf;
}

} // namespace bvdisk
