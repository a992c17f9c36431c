// SPDX-License-Identifier: MIT
// The free sectors of a DOS 3.3 volume while it is edited: the VTOC's bit
// map, read at the start and written back at the end, and every sector the
// catalog and the files use (dos33_catalog.h), so that a bit map calling
// one of them free never gets it written over.
#pragma once

#include <vector>

#include "disks/filesystems/dos33_layout.h"

namespace disk::dos33 {

class sector_map {
  public:
    // Reads the VTOC and walks the volume. False when either makes no
    // sense (not a 35-track, 16-sector volume, say): it is not written.
    bool load(const sectors& d);
    // Writes the bit map back into the VTOC, every sector in use marked
    // so whatever it said before. False when the host fails.
    bool save(const sectors& d);

    // A free sector, now in use, taken as DOS takes them: outward from
    // the catalog track, the tracks after the last one used first. False
    // when none is left.
    bool allocate(unsigned& track, unsigned& sector);
    void release(unsigned track, unsigned sector);
    unsigned free_sectors() const;

  private:
    sector_buf vtoc_{};
    std::vector<bool> free_;
    unsigned tracks_ = 0, per_track_ = 0;
    unsigned last_track_ = Vtoc_track;
    int direction_ = 1;
};

} // namespace disk::dos33
