// SPDX-License-Identifier: MIT
// The DOS 3.3 catalog as the writer works on it: its chain of sectors from
// the VTOC, the entry holding a name, a free entry, and the walk of the
// whole volume that tells which sectors are in use (and refuses a volume
// whose catalog or lists make no sense, so that nothing is written on it).
#pragma once

#include <string>
#include <vector>

#include "disks/edit.h"
#include "disks/filesystems/dos33_layout.h"

namespace disk::dos33 {

// One catalog entry, with the sector that holds it.
struct slot {
    unsigned track = 0, sector = 0;
    unsigned index = 0; // entry number in the sector, from 0
    sector_buf buf{};
    unsigned char* entry() { return buf.data() + First_entry + index * Entry_bytes; }
};

// The catalog's sectors in chain order. False when the chain leaves the
// disk, loops or cannot be read.
bool catalog_chain(const sectors& d, std::vector<unsigned>& chain);

// The entry named `name` (as listed: high bits cleared, trailing blanks
// cut); with `any_case`, one whose name differs only in letter case too.
// not_found when there is none, damaged when the catalog cannot be read.
write_result find_entry(const sectors& d, const std::string& name, slot& s, bool any_case = false);

// The first deleted or never used entry; dir_full when there is none.
write_result free_entry(const sectors& d, slot& s);

// Marks in `used` (one flag a sector, track-major) the VTOC, the catalog
// and every sector a file of the catalog uses. False when the volume makes
// no sense: a chain that loops or leaves the disk, a sector two files (or
// a file and the catalog) both claim.
bool sectors_in_use(const sectors& d, std::vector<bool>& used);

} // namespace disk::dos33
