// SPDX-License-Identifier: MIT
// What every drive kind shares: the listings a drive keeps (a few, each
// read again when what it was read from changed, or, when that had changed
// just before it was read, in every new epoch: after a change of
// directory), the alias tables of its directories, and the table of kinds.
#include "platform/dos/dos_drive.h"

#include <algorithm>
#include <cerrno>

namespace dos::detail {

namespace {

constexpr std::size_t Kept_listings = 8;

// The kinds in the order they are asked; the first that takes a root has
// it. The image kind takes any regular file: a new kind of file goes above.
constexpr const drive_kind* Kinds[] = {
    &host_directory_drive,
    &disk_image_drive,
};

long long ns_of(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

} // namespace

std::shared_ptr<const listing> drive::get_listing(const std::string& dir) {
    struct stat dsb;
    if (::stat(watched(dir).c_str(), &dsb) != 0) return nullptr;
    if (!watchable(dsb)) {
        errno = ENOTDIR;
        return nullptr;
    }
    const unsigned epoch = state().epoch;
    for (kept& k : cache_) {
        if (k.l->dir != dir) continue;
        const listing& l = *k.l;
        const bool same = l.dev == dsb.st_dev && l.ino == dsb.st_ino && l.size == dsb.st_size &&
                          ns_of(l.mtime) == ns_of(dsb.st_mtim);
        const bool fresh = l.epoch == epoch || l.trusted;
        if (same && fresh) {
            k.used = ++use_clock_;
            return k.l;
        }
        auto l2 = scan(dir, dsb);
        if (!l2) return nullptr;
        k.l = l2;
        k.used = ++use_clock_;
        return l2;
    }
    auto l = scan(dir, dsb);
    if (!l) return nullptr;
    if (cache_.size() >= Kept_listings)
        cache_.erase(
            std::min_element(cache_.begin(), cache_.end(),
                             [](const kept& a, const kept& b) { return a.used < b.used; }));
    cache_.push_back(kept{l, ++use_clock_});
    return l;
}

void drive::forget_listing(const std::string& dir) {
    std::erase_if(cache_, [&](const kept& k) { return k.l->dir == dir; });
}

void drive::forget_listings() {
    cache_.clear();
}

std::shared_ptr<alias_table> drive::aliases_of(dir_key dir) {
    std::shared_ptr<alias_table>& t = tables_[dir];
    if (!t) t = std::make_shared<alias_table>();
    return t;
}

const drive_kind* kind_for(const std::string& root, const struct stat& sb) {
    for (const drive_kind* k : Kinds)
        if (k->takes(root, sb)) return k;
    return nullptr;
}

} // namespace dos::detail
