// SPDX-License-Identifier: MIT
// Apple ][ disk images: ProDOS and DOS 3.3 volumes in block (ProDOS) or
// sector (DOS 3.3) order, bare or in a 2IMG or DiskCopy 4.2 container, or
// as the tracks of a floppy (nibble and WOZ images), optionally gzipped,
// or the one disk of a ShrinkIt disk archive (archive.h).
// The kind is found from the contents. An image is the disk under the
// volume (a device: device.h) and what the file system's header says.
// Blocks are read on demand from the image file; a gzip image is inflated
// once into memory (at most Max_image_bytes), a track image decoded once
// into the volume it holds. Nothing here writes unless a writer opened the
// image for writing, and every bad input gives a clear failure.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disks/device.h"

namespace disk {

constexpr long long Max_image_bytes = 32LL << 20;

enum class file_system { prodos, dos33 };

enum class open_result {
    ok,
    unreadable,  // the file could not be opened or read
    not_image,   // no ProDOS or DOS 3.3 volume found in it
    bad_header,  // a 2IMG header whose offsets or lengths lie, or nibbles
    bad_gzip,    // gzip data that is damaged or inflates past Max_image_bytes
    bad_archive, // an archive whose headers or disk are damaged, or a disk too large
    flux_only,   // a WOZ image whose tracks are only flux timings, which we do not read
};

struct date_time {
    int year = 0; // 0: no date
    int month = 0, day = 0, hour = 0, minute = 0;
};

// One file or directory of a volume, as every kind gives it.
struct entry {
    std::string name;            // ProDOS: as stored; DOS 3.3: high bit cleared, blanks cut
    unsigned char file_type = 0; // ProDOS type; DOS 3.3 types given as their ProDOS kin
    unsigned short aux_type = 0;
    bool directory = false;
    bool locked = false;      // write not enabled (ProDOS) or locked (DOS 3.3)
    long eof = 0;             // data bytes
    unsigned blocks_used = 0; // the space it takes, in the kind's units (blocks, sectors)
    date_time modified;
    date_time created;
    // What the kind finds the entry by again, opaque to everyone else: a
    // directory's key is what list takes (ProDOS: the key block; DOS 3.3:
    // track << 8 | sector of the file's track/sector list; an archive: its
    // node).
    unsigned key = 0;
    // The kind's own word on how the entry is stored, opaque to everyone
    // else (ProDOS: the storage type, 1 2 3 5 $D; DOS 3.3: the type byte,
    // lock bit cleared).
    unsigned char form = 0;
};

// The name AppleWorks shows for an entry of one of its files ($19 to $1B)
// whose stored name is a plain ProDOS name: the letters its aux type flags
// in lower case and a flagged period a blank ('APPLEWORKS.TEST' with $EE7B
// is "AppleWorks Test"). Any other entry's name, one a IIgs stored in its
// own letter case among them, is the name as stored.
std::string appleworks_name(const entry& e);

struct image {
    std::unique_ptr<device> dev; // the disk: its bytes, where it lies, its order
    // What the container said.
    bool gzipped = false;
    bool two_img = false;
    bool locked = false;            // not to be written: a 2IMG header's flag, or a track image
    bool track_image = false;       // decoded from a .nib, .nb2 or .woz image
    bool flux_tracks = false;       // a WOZ image some of whose tracks are only flux timings
    bool checksum_mismatch = false; // a DiskCopy or WOZ checksum disagrees: read all the same
    // What the file system's header said.
    file_system fs = file_system::prodos;
    unsigned total_blocks = 0; // ProDOS: from the volume header; DOS 3.3: 280
    unsigned bitmap_block = 0; // ProDOS
    std::string volume;        // ProDOS volume name; DOS 3.3 "DOS33"

    bool diskcopy() const { return dev && dev->diskcopy; }
    bool dos_order() const { return dev && dev->dos_order; }
};

// Opens the image at `path` read-only (or read-write when `for_writing`)
// and finds its kind. `result` says why it failed when it returns nullptr.
std::unique_ptr<image> open(const std::string& path, open_result& result, bool for_writing = false);
// The same over bytes already in memory (a gzip image or the fuzzer's input).
std::unique_ptr<image> open_memory(std::vector<unsigned char> bytes, open_result& result);

// Raw access. False when the block or sector lies outside the volume or the
// file; a write, also when the image was not opened for writing.
bool read_block(const image& im, unsigned block, unsigned char* out);
bool write_block(image& im, unsigned block, const unsigned char* in);
bool read_sector(const image& im, unsigned track, unsigned sector, unsigned char* out);
bool write_sector(image& im, unsigned track, unsigned sector, const unsigned char* in);

// The root directory's key (ProDOS: block 2; DOS 3.3: 0).
unsigned root_key(const image& im);

// The entries of the directory with key block `key` (root_key for the
// root), in directory order. False when it cannot be read at all;
// `damaged` is set when only part of it could be (a chain that loops or
// leaves the volume, unreadable blocks, entries that make no sense).
bool list(const image& im, unsigned key, std::vector<entry>& out, bool& damaged);

// Feeds the file's data (the data fork of an extended file) to `sink` in
// pieces, sparse blocks as zeros. False when the file is damaged (blocks
// past the volume, an EOF larger than its blocks hold) or `sink` said stop.
using sink_fn = std::function<bool(const unsigned char* data, std::size_t n)>;
bool read_file(const image& im, const entry& e, const sink_fn& sink);

// The whole file in memory (tests and small files).
bool read_file(const image& im, const entry& e, std::vector<unsigned char>& out);

// --- format details shared by the ProDOS and DOS 3.3 parts ------------------
namespace detail {
unsigned word(const unsigned char* p);        // little-endian 16 bits
unsigned long triple(const unsigned char* p); // little-endian 24 bits
date_time prodos_date(const unsigned char* p);
bool prodos_header_ok(const unsigned char* block, unsigned image_blocks);
bool dos33_vtoc_ok(const unsigned char* vtoc, unsigned track_sectors = Dos_sectors);
// How well the DOS 3.3 volume of `im` holds together in the sector order
// its device reads in: the catalog sectors and the sound files of its
// chain, -1 when the chain leaves the disk or loops, or fewer files are
// sound than not (the sign of sectors read in the wrong order).
int dos33_order_score(const image& im);
bool prodos_list(const image& im, unsigned key, std::vector<entry>& out, bool& damaged);
bool prodos_read(const image& im, const entry& e, const sink_fn& sink);
bool dos33_list(const image& im, std::vector<entry>& out, bool& damaged);
bool dos33_read(const image& im, const entry& e, const sink_fn& sink);
// A volume's bytes in memory (a disk archive's disk), found as open_memory
// finds one but never taken for an archive again.
std::unique_ptr<image> open_volume_bytes(std::vector<unsigned char> bytes, open_result& result);
// The hook of open and open_memory for a file where no volume was found:
// the disk of a ShrinkIt disk archive it holds (nufx.cpp), or nullptr with
// `result` not_image when it holds none, bad_archive when it is damaged.
std::unique_ptr<image> open_disk_archive(const image& im, open_result& result);
} // namespace detail

} // namespace disk
