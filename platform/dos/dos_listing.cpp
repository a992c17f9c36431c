// SPDX-License-Identifier: MIT
// Directory listings: every entry's 8.3 name and kind from one read of
// its directory (see host_drive.cpp and image/image_volumes.cpp); a host file's
// details (read-only, date, size) are read from the host when a search
// hands it out, so a panel of a huge directory costs one pass over its
// names and a stat for each entry it shows. Each drive keeps a few
// listings (dos_drive.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/dos/dos_drive.h"

namespace dos::detail {

namespace {

// A directory changed this shortly before its scan may change again within
// the same mtime tick (two seconds on FAT), unseen: such a listing is only
// trusted within its epoch.
constexpr long Settle_ns = 3'000'000'000L;

unsigned char attributes_of(std::string_view name, const struct stat& sb, uid_t uid, gid_t gid) {
    unsigned char a = 0;
    if (S_ISDIR(sb.st_mode))
        a |= FA_DIREC;
    else
        a |= FA_ARCH;
    if (!name.empty() && name[0] == '.') a |= FA_HIDDEN;
    // Read-only when the class we belong to may not write it.
    if (uid != 0) {
        mode_t w = S_IWOTH;
        if (sb.st_uid == uid)
            w = S_IWUSR;
        else if (sb.st_gid == gid)
            w = S_IWGRP;
        if (!(sb.st_mode & w)) a |= FA_RDONLY;
    }
    return a;
}

long clamp_size(off_t size) {
    return size > 0x7FFFFFFF ? 0x7FFFFFFFL : static_cast<long>(size);
}

long long ns_of(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

} // namespace

bool entry_details(const listing& l, entry_no e, entry_info& out) {
    if (!l.details.empty()) {
        out = l.details[e];
        return true;
    }
    struct stat sb;
    std::string path = l.dir == "/" ? l.dir : l.dir + "/";
    path += l.host(e);
    if (::stat(path.c_str(), &sb) != 0 || !(S_ISREG(sb.st_mode) || S_ISDIR(sb.st_mode)))
        return false;
    out.attrib = attributes_of(l.host(e), sb, ::geteuid(), ::getegid());
    pack_time(sb.st_mtim.tv_sec, out.fdate, out.ftime);
    out.size = S_ISDIR(sb.st_mode) ? 0 : clamp_size(sb.st_size);
    out.file = {sb.st_dev, sb.st_ino};
    return true;
}

void finish_listing(listing& l, std::string&& host_bytes, std::vector<std::uint32_t>&& ends,
                    std::vector<unsigned char>&& attribs, const struct stat& from,
                    std::shared_ptr<alias_table> names) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    l.dev = from.st_dev;
    l.ino = from.st_ino;
    l.size = from.st_size;
    l.mtime = from.st_mtim;
    l.trusted = ns_of(now) - ns_of(from.st_mtim) > Settle_ns;
    l.epoch = state().epoch;
    l.names = std::move(names);
    std::vector<name_id> ids;
    l.first = l.names->name_all(std::move(host_bytes), std::move(ends), ids);
    l.attribs = std::move(attribs);
    if (ids.empty()) return; // entry i holds name first + i
    // Entries left without a name (an alias form out of numbers) are dropped.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == No_name) continue;
        if (!l.details.empty()) l.details[kept] = l.details[i];
        l.attribs[kept] = l.attribs[i];
        ids[kept++] = ids[i];
    }
    ids.resize(kept);
    l.attribs.resize(kept);
    if (l.details.size() > kept) l.details.resize(kept);
    if (kept < ids.capacity()) {
        ids.shrink_to_fit();
        l.attribs.shrink_to_fit();
        l.details.shrink_to_fit();
    }
    l.entry_of.assign(l.names->size(), -1);
    for (std::size_t i = 0; i < ids.size(); ++i)
        l.entry_of[ids[i]] = static_cast<std::int32_t>(i); // the same host twice: the last
    l.ids = std::move(ids);
}

std::shared_ptr<const listing> get_listing(int drive, const std::string& dir) {
    return drive_of(drive).get_listing(dir);
}

void forget_listing(const std::string& dir) {
    for (drive_state& d : state().drives)
        if (d.on) d.on->forget_listing(dir);
}

void forget_all_listings() {
    for (drive_state& d : state().drives)
        if (d.on) d.on->forget_listings();
    forget_all_images();
}

name_lookup find_name(const listing& l, std::string_view name) {
    const name_id id = l.names->find_dos(name);
    if (const entry_no e = l.entry(id); e != No_entry) return {e, id};
    // An 8.3 name is a DOS name or nothing: once its file has gone it must
    // not reach a case twin of that file by its host name.
    if (is_valid_83(name)) return {No_entry, id};
    // A host name: these very letters, else of its case twins here the one
    // first in host-name order.
    entry_no best = No_entry;
    bool exact = false;
    l.names->each_host_like(name, [&](name_id h) {
        const entry_no e = l.entry(h);
        if (e == No_entry || exact) return;
        if (l.host(e) == name) {
            best = e;
            exact = true;
        } else if (best == No_entry || l.host(e) < l.host(best)) {
            best = e;
        }
    });
    if (best == No_entry) return {};
    return {best, l.id(best)};
}

entry_no find_host_exact(const listing& l, std::string_view host) {
    return l.entry(l.names->find_host(host));
}

} // namespace dos::detail
