// SPDX-License-Identifier: MIT
// The DOS 3.3 catalog for the writer: finding entries and free ones, and
// the walk of the volume that every edit begins with.
#include "disks/filesystems/dos33_catalog.h"

#include "common/ascii.h"

namespace disk::dos33 {

// Follows the catalog's linked sectors from the VTOC and answers what every edit asks first: where
// an entry is, where a new one fits, and which sectors are taken. The whole chain is collected
// before an entry is looked at, and a link that is off the disk, repeated or unreadable fails it,
// so a looping catalog cannot hang a walk. Searches leave their slot on the entry where they
// stopped, with its sector in the buffer.
bool catalog_chain(const sectors& d, std::vector<unsigned>& chain) {
    chain.clear();
    sector_buf v, c;
    if (!d.read(Vtoc_track, 0, v.data())) return false;
    std::vector<bool> seen(d.count());
    seen[d.index(Vtoc_track, 0)] = true;
    for (unsigned t = v[1], s = v[2]; t != 0;) {
        if (!d.on_disk(t, s) || seen[d.index(t, s)] || !d.read(t, s, c.data())) return false;
        seen[d.index(t, s)] = true;
        // Track and sector packed in one number: track 17, sector 15 becomes 0x110F.
        chain.push_back(t << 8 | s);
        t = c[1];
        s = c[2];
    }
    return !chain.empty();
}

namespace {

// Calls `each` on every entry of the catalog in order, until it says
// stop or the catalog ends (at an entry never used).
template <class Each> write_result each_entry(const sectors& d, slot& s, Each each) {
    std::vector<unsigned> chain;
    if (!catalog_chain(d, chain)) return write_result::damaged;
    for (unsigned at : chain) {
        s.track = at >> 8;
        s.sector = at & 0xFF;
        if (!d.read(s.track, s.sector, s.buf.data())) return write_result::damaged;
        for (s.index = 0; s.index < Entries_per_sector; ++s.index) {
            const unsigned char first = s.entry()[0];
            // The test runs before the end check, so free_entry can accept a never-used entry.
            if (each(first) || first == 0) return write_result::ok;
        }
    }
    return write_result::not_found;
}

} // namespace

write_result find_entry(const sectors& d, const std::string& name, slot& s, bool any_case) {
    bool found = false;
    const write_result r = each_entry(d, s, [&](unsigned char first) {
        if (first == 0 || first == Deleted) return false;
        const std::string n = name_of(s.entry());
        found = n == name || (any_case && ascii::same_letters(n, name));
        return found;
    });
    // each_entry also gives ok when it stops at the catalog's end, so `found` decides.
    return r == write_result::damaged ? r : found ? write_result::ok : write_result::not_found;
}

write_result free_entry(const sectors& d, slot& s) {
    bool found = false;
    const write_result r = each_entry(
        d, s, [&](unsigned char first) { return found = first == 0 || first == Deleted; });
    return r == write_result::damaged ? r : found ? write_result::ok : write_result::dir_full;
}

// False means damage, including a sector claimed twice, and `used` is then only partly filled.
bool sectors_in_use(const sectors& d, std::vector<bool>& used) {
    used.assign(d.count(), false);
    std::vector<unsigned> chain;
    if (!catalog_chain(d, chain)) return false;
    auto claim = [&](unsigned ts) {
        const unsigned i = d.index(ts >> 8, ts & 0xFF);
        if (used[i]) return false;
        used[i] = true;
        return true;
    };
    claim(Vtoc_track << 8);
    for (unsigned at : chain)
        if (!claim(at)) return false;
    sector_buf c;
    std::vector<unsigned> data, lists;
    for (unsigned at : chain) {
        if (!d.read(at >> 8, at & 0xFF, c.data())) return false;
        for (unsigned k = 0; k < Entries_per_sector; ++k) {
            const unsigned char* e = c.data() + First_entry + k * Entry_bytes;
            // Entries past this one are ignored, as in each_entry, even those in later catalog
            // sectors.
            if (e[0] == 0) return true; // the catalog ends here
            if (e[0] == Deleted) continue;
            if (!file_sectors(d, e[0] << 8 | e[1], data, &lists)) return false;
            for (unsigned ts : lists)
                if (!claim(ts)) return false;
            // A zero in `data` names no sector, so it claims nothing and may repeat.
            for (unsigned ts : data)
                if (ts != 0 && !claim(ts)) return false;
        }
    }
    return true;
}

} // namespace disk::dos33
