// SPDX-License-Identifier: MIT
// The disk under a ProDOS or DOS 3.3 volume: a run of bytes that a file
// system reads and writes as 512-byte blocks or 256-byte sectors, in
// either order, whatever the disk's own order is. A disk kept in ProDOS
// order (.po, .hdv, most 2IMG) holds block n at n * 512; one kept in DOS
// 3.3 order (.do, .dsk) holds track t, sector s at (t * 16 + s) * 256,
// and a block is then two sectors of its track, not side by side (block
// 0 is sectors 0 and 14 of track 0, block 1 sectors 13 and 12, ...).
//
// Where the bytes are is the device's own business: in the image file
// (plain, after a 2IMG or DiskCopy header), or in memory (a gzip image
// inflated, a track image decoded, the disk of a disk archive). A device
// opened on a working copy takes writes; they are held until store(),
// which puts them down in the copy in the container's form (the sectors
// that changed, a DiskCopy checksum sealed, a gzip image compressed
// again) and flushes it. A device that cannot store (a track image, a
// disk inside an archive) is sealed: never written.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace disk {

constexpr int Block_size = 512;
constexpr int Sector_size = 256;
constexpr int Dos_tracks = 35;
constexpr int Dos_sectors = 16;
constexpr int Dos32_sectors = 13; // a DOS 3.2 disk's sectors a track

class device {
  public:
    device() = default;
    device(const device&) = delete;
    device& operator=(const device&) = delete;
    virtual ~device() = default;

    // Where the disk lies in the container's bytes, and its order: set
    // while the kind of image is found.
    long long offset = 0; // of the disk's first byte (after a 2IMG or DiskCopy header)
    long long length = 0; // bytes of the disk
    bool dos_order = false;
    // Sectors a track holds: 16, or 13 on a DOS 3.2 disk (kept in DOS
    // order only: such a disk has no blocks).
    unsigned track_sectors = Dos_sectors;
    // A track image's 256-byte sectors that did not decode (empty: all did).
    std::vector<bool> unreadable;
    // A DiskCopy 4.2 image: store() seals the data checksum in its header.
    bool diskcopy = false;

    // False outside the disk, on a sector that did not decode, or when
    // the host fails. Writing needs a device that takes writes.
    bool read_block(unsigned block, unsigned char* out) const;
    bool write_block(unsigned block, const unsigned char* in);
    bool read_sector(unsigned track, unsigned sector, unsigned char* out) const;
    // Blocks blocks[0..n) into out (n * 512 bytes), block 0 standing for a
    // block of zeros (a sparse one): blocks that lie side by side in the
    // container are read in one piece.
    bool read_blocks(const unsigned* blocks, std::size_t n, unsigned char* out) const;
    bool write_sector(unsigned track, unsigned sector, const unsigned char* in);
    // `n` bytes of the disk at `at` (from its first byte).
    bool read(long long at, std::size_t n, unsigned char* out) const;
    bool write(long long at, std::size_t n, const unsigned char* in);

    // The container's bytes, header and all: its size, and any of them.
    virtual long long size() const = 0;
    virtual bool read_raw(long long at, std::size_t n, unsigned char* out) const = 0;
    // The container's bytes when they are held in memory, else nullptr.
    virtual const std::vector<unsigned char>* held() const { return nullptr; }
    // The image file the bytes are read from, or -1.
    virtual int file() const { return -1; }

    // True when writes are taken (the device was opened on a working copy).
    virtual bool writable() const { return false; }
    // Puts every write into the file (a DiskCopy checksum sealed first)
    // and flushes it. False when the host fails or the device takes no
    // writes.
    bool store();

  protected:
    virtual bool write_raw(long long at, std::size_t n, const unsigned char* in) = 0;
    // What store() does once the container's own fields are right.
    virtual bool put_down() { return false; }

  private:
    bool seal_diskcopy(); // diskcopy.cpp
};

// The bytes of the open file `fd` (`size` of them), written back in
// place: `writable` for a working copy.
std::unique_ptr<device> file_device(int fd, long long size, bool writable);
// Bytes held in memory, never stored.
std::unique_ptr<device> memory_device(std::vector<unsigned char> bytes);
// The inflated bytes of a gzip image; when `store_to` is an open working
// copy, writes are taken and store() compresses the bytes into it again.
std::unique_ptr<device> gzip_device(std::vector<unsigned char> inflated, int store_to);

} // namespace disk
