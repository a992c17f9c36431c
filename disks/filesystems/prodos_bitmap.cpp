// SPDX-License-Identifier: MIT
// The volume bit map of a ProDOS volume under edit (see prodos_bitmap.h).
#include "disks/filesystems/prodos_bitmap.h"

#include "disks/filesystems/prodos_layout.h"

namespace disk {

using namespace prodos;

// Keeps two records of a ProDOS volume's blocks: the bit map as stored, where a set bit means
// free, and a list of the blocks that a walk of the directories found in use. load must come first
// and succeed; it sizes both records, reads the bit map and has the walk fill the list. allocate
// and free_blocks take a block as free when both records agree, and allocate and release update
// both in memory. Nothing reaches the volume until save, which clears the bits of the blocks in
// use and writes the map back.
bool block_map::load(const image& im) {
    total_ = im.total_blocks;
    first_ = im.bitmap_block;
    const unsigned count = (total_ + 4095) / 4096;
    bits_.assign(static_cast<std::size_t>(count) * Block_size, 0);
    used_.assign(total_, false);
    if (first_ < 3 || first_ + count > total_) return false;
    for (unsigned i = 0; i < count; ++i)
        if (!read_block(im, first_ + i, bits_.data() + i * Block_size)) return false;
    return mark_used(im);
}

// Gives each block one owner: a second claim, from a loop in a directory chain or from two files
// sharing a block, ends the walk with false.
bool block_map::mark_used(const image& im) {
    const unsigned total = total_;
    used_.assign(total, false);
    auto mark = [&](unsigned b) {
        if (b >= total || used_[b]) return false; // past the volume, or owned twice
        used_[b] = true;
        return true;
    };
    block_buf b{}, top{}, index{};
    auto fork = [&](unsigned storage, unsigned key) {
        if (storage == 0) return true; // an empty resource fork
        if (storage < 1 || storage > 3 || !mark(key)) return false;
        if (storage == 1) return true;
        if (!read_block(im, key, top.data())) return false;
        // Pointers are split, low bytes in the first half of the block and high bytes in the
        // second: 0x34 at top[5] and 0x12 at top[261] give block 0x1234. A tree needs 128 indexes
        // at most, since 128 * 256 blocks cover a 3-byte file length.
        for (unsigned i = 0; i < (storage == 2 ? 256u : 128u); ++i) {
            const unsigned p = top[i] | top[256 + i] << 8;
            if (p == 0) continue;
            if (!mark(p)) return false;
            if (storage == 2) continue;
            if (!read_block(im, p, index.data())) return false;
            for (unsigned j = 0; j < 256; ++j) {
                const unsigned q = index[j] | index[256 + j] << 8;
                if (q != 0 && !mark(q)) return false;
            }
        }
        return true;
    };
    // No directory entry owns blocks 0 and 1, so they are taken here. A key pointer of 0 then
    // fails in mark, block 0 being in use already.
    mark(0);
    mark(1);
    for (unsigned i = 0; i < bits_.size() / Block_size; ++i)
        if (!mark(first_ + i)) return false;
    std::vector<unsigned> dirs{Volume_key};
    while (!dirs.empty()) {
        const unsigned key = dirs.back();
        dirs.pop_back();
        for (unsigned block = key, n = 0; block != 0; ++n) {
            if (!mark(block) || !read_block(im, block, b.data())) return false;
            for (unsigned i = n == 0 ? 1 : 0; i < Entries_per_block; ++i) {
                const unsigned char* e = b.data() + 4 + i * Entry_length;
                const unsigned storage = e[0] >> 4, k = detail::word(e + 0x11);
                bool ok = true;
                if (storage == 0) {
                    continue;
                } else if (storage == 0xD) {
                    dirs.push_back(k);
                } else if (storage == 5) {
                    block_buf ext{};
                    ok = mark(k) && read_block(im, k, ext.data()) &&
                         fork(ext[0] & 0x0F, detail::word(ext.data() + 1)) &&
                         fork(ext[0x100] & 0x0F, detail::word(ext.data() + 0x101));
                } else {
                    ok = fork(storage, k); // a Pascal area (4) or worse: not written
                }
                if (!ok) return false;
            }
            block = detail::word(b.data() + 2);
        }
    }
    return true;
}

bool block_map::save(image& im) {
    for (unsigned b = 0; b < total_; ++b)
        if (used_[b]) bits_[b / 8] = static_cast<unsigned char>(bits_[b / 8] & ~(0x80 >> (b % 8)));
    const unsigned count = static_cast<unsigned>(bits_.size() / Block_size);
    for (unsigned i = 0; i < count; ++i)
        if (!write_block(im, first_ + i, bits_.data() + i * Block_size)) return false;
    return true;
}

unsigned block_map::free_blocks() const {
    unsigned n = 0;
    for (unsigned b = 0; b < total_; ++b)
        n += ((bits_[b / 8] >> (7 - b % 8)) & 1) && !used_[b];
    return n;
}

bool block_map::allocate(unsigned& block) {
    for (unsigned b = 0; b < total_; ++b) {
        unsigned char& byte = bits_[b / 8];
        const unsigned char bit = static_cast<unsigned char>(0x80 >> (b % 8));
        if ((byte & bit) && !used_[b]) {
            byte = static_cast<unsigned char>(byte & ~bit);
            used_[b] = true;
            block = b;
            return true;
        }
    }
    return false;
}

// Bits run from the high end of a byte: block 10 is bit 0x20 of byte 1.
void block_map::release(unsigned block) {
    if (block >= total_) return;
    bits_[block / 8] = static_cast<unsigned char>(bits_[block / 8] | 0x80 >> (block % 8));
    used_[block] = false;
}

} // namespace disk
