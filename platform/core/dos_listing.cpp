// Directory listings: one pass over a host directory (readdir, and a stat
// only where the directory does not tell an entry's kind) gives every
// entry its 8.3 name and kind; a file's details (read-only, date, size)
// are read from the host when a search hands it out. A few listings are
// kept; one is read again when its directory changed, or, when it had
// changed just before it was read, in every new epoch (after a change of
// directory). So a panel of a huge directory costs one pass over its names
// and a stat for each entry it shows.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/core/dos_internal.h"

namespace dos::detail {

namespace {

constexpr std::size_t Kept_listings = 8;
// A directory changed this shortly before its scan may change again within
// the same mtime tick (two seconds on FAT), unseen: such a listing is only
// trusted within its epoch.
constexpr long Settle_ns = 3'000'000'000L;

struct kept {
    std::shared_ptr<const listing> l;
    unsigned long used;
};
std::vector<kept> cache;
unsigned long use_clock = 0;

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

std::shared_ptr<listing> scan(const std::string& dir, const struct stat& dsb) {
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
    host_ends.reserve(hint / 24);
    l->entries.reserve(hint / 24);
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
        dir_entry e{};
        e.attrib = is_dir ? FA_DIREC : FA_ARCH;
        if (name[0] == '.') e.attrib |= FA_HIDDEN;
        l->entries.push_back(e);
        host_bytes.append(name);
        host_ends.push_back(static_cast<std::uint32_t>(host_bytes.size()));
    }
    ::closedir(d);
    // A directory that once held many more names (ext4 never shrinks one)
    // leaves most of that room unused: it is not kept for the program's life.
    if (host_bytes.capacity() > 2 * host_bytes.size() + 4096) host_bytes.shrink_to_fit();
    finish_listing(*l, std::move(host_bytes), host_ends, dsb, {dsb.st_dev, dsb.st_ino});
    return l;
}

} // namespace

bool entry_details(const listing& l, const dir_entry& e, entry_info& out) {
    if (!l.details.empty()) {
        out = l.details[static_cast<std::size_t>(&e - l.entries.data())];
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

namespace {

// to_fcb for a name of the alias table, which is upper case already and
// has at most eight characters, a dot and three.
void table_name_to_fcb(std::string_view dos, char fcb[11]) {
    std::memset(fcb, ' ', 11);
    std::size_t i = 0;
    for (; i < dos.size() && dos[i] != '.'; ++i)
        if (i < 8) fcb[i] = dos[i];
    for (std::size_t k = i + 1; k < dos.size() && k - i - 1 < 3; ++k)
        fcb[8 + (k - i - 1)] = dos[k];
}

} // namespace

void finish_listing(listing& l, std::string&& host_bytes, std::span<const std::uint32_t> ends,
                    const struct stat& from, dir_key names) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    l.dev = from.st_dev;
    l.ino = from.st_ino;
    l.size = from.st_size;
    l.mtime = from.st_mtim;
    l.trusted = ns_of(now) - ns_of(from.st_mtim) > Settle_ns;
    l.epoch = state().epoch;
    l.names = aliases_of(names);
    std::vector<name_id> ids;
    l.names->name_all(std::move(host_bytes), ends, ids);
    // Entries left without a name (an alias form out of numbers) are dropped.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < l.entries.size(); ++i) {
        if (ids[i] == No_name) continue;
        l.entries[kept] = l.entries[i];
        l.entries[kept].id = ids[i];
        if (!l.details.empty()) l.details[kept] = l.details[i];
        ++kept;
    }
    l.entries.resize(kept);
    l.entries.shrink_to_fit();
    if (!l.details.empty()) {
        l.details.resize(kept);
        l.details.shrink_to_fit();
    }
    l.entry_of.assign(l.names->size(), -1);
    constexpr std::size_t ahead = 16;
    for (std::size_t i = 0; i < l.entries.size(); ++i) {
        if (i + ahead < l.entries.size()) l.names->prefetch(l.entries[i + ahead].id);
        dir_entry& e = l.entries[i];
        table_name_to_fcb(l.dos(e), e.fcb);
        l.entry_of[e.id] = static_cast<std::int32_t>(i); // the same host twice: the last one
    }
}

std::shared_ptr<const listing> get_listing(const std::string& dir) {
    // A directory inside a disk image is judged by the image file.
    const int image = image_drive_of(dir);
    const std::string& watched = image >= 0 ? state().drives[image].root : dir;
    struct stat dsb;
    if (::stat(watched.c_str(), &dsb) != 0 || (image < 0 && !S_ISDIR(dsb.st_mode))) return nullptr;
    auto read_afresh = [&]() { return image >= 0 ? scan_image(dir, image, dsb) : scan(dir, dsb); };
    const unsigned epoch = state().epoch;
    for (kept& k : cache) {
        if (k.l->dir != dir) continue;
        const listing& l = *k.l;
        const bool same = l.dev == dsb.st_dev && l.ino == dsb.st_ino && l.size == dsb.st_size &&
                          ns_of(l.mtime) == ns_of(dsb.st_mtim);
        const bool fresh = l.epoch == epoch || l.trusted;
        if (same && fresh) {
            k.used = ++use_clock;
            return k.l;
        }
        auto l2 = read_afresh();
        if (!l2) return nullptr;
        k.l = l2;
        k.used = ++use_clock;
        return l2;
    }
    auto l = read_afresh();
    if (!l) return nullptr;
    if (cache.size() >= Kept_listings)
        cache.erase(std::min_element(cache.begin(), cache.end(),
                                     [](const kept& a, const kept& b) { return a.used < b.used; }));
    cache.push_back(kept{l, ++use_clock});
    return l;
}

void forget_listing(const std::string& dir) {
    std::erase_if(cache, [&](const kept& k) { return k.l->dir == dir; });
}

void forget_all_listings() {
    cache.clear();
    forget_all_images();
}

name_lookup find_name(const listing& l, std::string_view name) {
    const name_id id = l.names->find_dos(name);
    if (const dir_entry* e = l.entry(id)) return {e, id};
    // An 8.3 name is a DOS name or nothing: once its file has gone it must
    // not reach a case twin of that file by its host name.
    if (is_valid_83(name)) return {nullptr, id};
    // A host name: these very letters, else of its case twins here the one
    // first in host-name order.
    const dir_entry* best = nullptr;
    bool exact = false;
    l.names->each_host_like(name, [&](name_id h) {
        const dir_entry* e = l.entry(h);
        if (!e || exact) return;
        if (l.host(*e) == name) {
            best = e;
            exact = true;
        } else if (!best || l.host(*e) < l.host(*best)) {
            best = e;
        }
    });
    if (!best) return {};
    return {best, best->id};
}

const dir_entry* find_host_exact(const listing& l, std::string_view host) {
    return l.entry(l.names->find_host(host));
}

} // namespace dos::detail
