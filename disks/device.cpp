// SPDX-License-Identifier: MIT
// Blocks and sectors of a disk in either order, over the bytes a device
// holds.
#include "disks/device.h"

#include <array>
#include <cstring>

namespace disk {

namespace {

// The DOS 3.3 sectors holding the two halves of each ProDOS block of a track.
constexpr std::array<std::array<unsigned char, 2>, 8> Block_sectors = {
    {{0, 14}, {13, 12}, {11, 10}, {9, 8}, {7, 6}, {5, 4}, {3, 2}, {1, 15}}};

// Where the two 256-byte halves of block `block` lie.
void block_halves(const device& d, unsigned block, long long (&at)[2]) {
    if (!d.dos_order) {
        at[0] = 1LL * block * Block_size;
        at[1] = at[0] + Sector_size;
        return;
    }
    const long long track = block / 8;
    for (int h = 0; h < 2; ++h)
        at[h] = (track * Dos_sectors + Block_sectors[block % 8][h]) * Sector_size;
}

// Where sector `sector` of track `track` lies.
long long sector_at(const device& d, unsigned track, unsigned sector) {
    if (d.dos_order) return (1LL * track * d.track_sectors + sector) * Sector_size;
    if (d.track_sectors != Dos_sectors) return -1;
    // A DOS 3.3 volume kept in block order: the block half holding the sector.
    for (unsigned b = 0; b < 8; ++b)
        for (unsigned h = 0; h < 2; ++h)
            if (Block_sectors[b][h] == sector)
                return (1LL * track * 8 + b) * Block_size + h * Sector_size;
    return -1;
}

} // namespace

bool device::read(long long at, std::size_t n, unsigned char* out) const {
    if (at < 0 || at + static_cast<long long>(n) > length) return false;
    if (!unreadable.empty())
        for (long long s = at / Sector_size; s * Sector_size < at + static_cast<long long>(n); ++s)
            if (unreadable[static_cast<std::size_t>(s)]) return false;
    return read_raw(offset + at, n, out);
}

bool device::write(long long at, std::size_t n, const unsigned char* in) {
    if (!writable() || at < 0 || at + static_cast<long long>(n) > length) return false;
    return write_raw(offset + at, n, in);
}

bool device::read_block(unsigned block, unsigned char* out) const {
    long long at[2];
    block_halves(*this, block, at);
    if (at[1] == at[0] + Sector_size) return read(at[0], Block_size, out);
    return read(at[0], Sector_size, out) && read(at[1], Sector_size, out + Sector_size);
}

bool device::read_blocks(const unsigned* blocks, std::size_t n, unsigned char* out) const {
    for (std::size_t i = 0; i < n;) {
        unsigned char* to = out + i * Block_size;
        if (blocks[i] == 0) {
            std::memset(to, 0, Block_size);
            ++i;
            continue;
        }
        // In block order, a run of consecutive block numbers is one run of
        // bytes; in DOS 3.3 order each block is its two sectors.
        std::size_t run = 1;
        while (!dos_order && i + run < n && blocks[i + run] == blocks[i] + run)
            ++run;
        if (run == 1 ? !read_block(blocks[i], to)
                     : !read(1LL * blocks[i] * Block_size, run * Block_size, to))
            return false;
        i += run;
    }
    return true;
}

bool device::write_block(unsigned block, const unsigned char* in) {
    long long at[2];
    block_halves(*this, block, at);
    if (at[1] == at[0] + Sector_size) return write(at[0], Block_size, in);
    return write(at[0], Sector_size, in) && write(at[1], Sector_size, in + Sector_size);
}

bool device::read_sector(unsigned track, unsigned sector, unsigned char* out) const {
    if (track >= Dos_tracks || sector >= track_sectors) return false;
    return read(sector_at(*this, track, sector), Sector_size, out);
}

bool device::write_sector(unsigned track, unsigned sector, const unsigned char* in) {
    if (track >= Dos_tracks || sector >= track_sectors) return false;
    return write(sector_at(*this, track, sector), Sector_size, in);
}

bool device::store() {
    if (!writable()) return false;
    if (diskcopy && !seal_diskcopy()) return false;
    return put_down();
}

} // namespace disk
