// SPDX-License-Identifier: MIT
// DOS 3.3 track/sector lists: the chain of lists a file's catalog entry
// starts, read into the file's sectors in order (holes included).
#include "disks/filesystems/dos33_layout.h"

namespace disk::dos33 {

namespace {

// A random-access text file may reach far past the disk's own sectors
// through holes; beyond this many it is taken as damaged.
constexpr unsigned Max_file_sectors = 32768;

} // namespace

bool file_sectors(const sectors& d, unsigned key, std::vector<unsigned>& data,
                  std::vector<unsigned>* lists) {
    data.clear();
    if (lists) lists->clear();
    std::vector<bool> seen(d.count());
    sector_buf l;
    unsigned t = key >> 8, s = key & 0xFF;
    while (t != 0) {
        if (!d.on_disk(t, s) || seen[d.index(t, s)] || !d.read(t, s, l.data())) return false;
        seen[d.index(t, s)] = true;
        if (lists) lists->push_back(t << 8 | s);
        const unsigned offset = word(&l[5]);
        for (unsigned k = 0; k < Pairs_per_list; ++k) {
            const unsigned dt = l[First_pair + 2 * k], ds = l[First_pair + 1 + 2 * k];
            if (dt == 0) continue; // never written (DOS takes track 0 for none)
            if (!d.on_disk(dt, ds)) return false;
            const unsigned at = offset + k;
            if (at >= Max_file_sectors) return false;
            if (data.size() <= at) data.resize(at + 1, 0);
            data[at] = dt << 8 | ds;
        }
        t = l[1];
        s = l[2];
    }
    return true;
}

} // namespace disk::dos33
