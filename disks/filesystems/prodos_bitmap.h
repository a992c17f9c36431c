// SPDX-License-Identifier: MIT
// The free blocks of a ProDOS volume while it is edited: its bit map,
// read from the volume and written back at the end, and every block its
// directories and files use, found by walking it, so that a bit map
// calling one of them free never gets it written over.
#pragma once

#include <vector>

#include "disks/image.h"

namespace disk {

class block_map {
  public:
    // Reads the bit map of the ProDOS volume `im` and walks the volume.
    // False when either makes no sense: such a volume is not written.
    bool load(const image& im);
    // Writes the bit map back, every block in use marked so whatever it
    // said before. False when the host fails.
    bool save(image& im);

    // The first free block, now in use; false when none is left.
    bool allocate(unsigned& block);
    void release(unsigned block);
    unsigned free_blocks() const;

  private:
    bool mark_used(const image& im);
    unsigned total_ = 0;              // blocks in the volume
    unsigned first_ = 0;              // the first block of the bit map
    std::vector<unsigned char> bits_; // set: free
    std::vector<bool> used_;
};

} // namespace disk
