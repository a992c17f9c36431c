// SPDX-License-Identifier: MIT
// File archives as volumes (disks/volume.h): a ShrinkIt (NuFX) archive's
// records or a Binary II file's entries, read from their headers alone
// into a tree of directories and files. Each file's bytes are decompressed
// when it is read, never on listing, and nothing is ever written. A
// ShrinkIt disk archive (one record holding a whole disk) is no file
// archive: disk::open opens it as the disk it holds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disks/edit.h"
#include "disks/image.h"
#include "disks/volume.h"

namespace disk {

// How a member's bytes are stored.
enum class packing : unsigned char {
    stored,
    squeeze,      // ShrinkIt's bare Huffman squeeze
    lzw1,         // ShrinkIt LZW/1
    lzw2,         // ShrinkIt LZW/2
    lzc12,        // Unix compress, 12 bits: not read
    lzc16,        // Unix compress, 16 bits: not read
    deflate,      // zlib
    bzip2,        // not read
    squeezed_file // a Binary II entry that is a whole squeezed file
};

// The name of a way of packing, for a notice ("bzip2").
const char* packing_name(packing p);

struct archive_node {
    entry e;              // e.key is the node's own index
    unsigned parent = 0;  // its directory's
    long long offset = 0; // of the stored bytes in the archive file
    long long packed = 0; // stored bytes
    packing how = packing::stored;
    bool has_crc = false; // a CRC of the bytes to check (ShrinkIt record version 3)
    std::uint16_t crc = 0;
    bool readable = true;           // false: listed, but its bytes cannot be had (why: `refusal`)
    const char* refusal = "";       // "damaged record", "bzip2", ...
    std::vector<unsigned> children; // a directory's nodes, in archive order
};

enum class archive_kind { nufx, binary2 };

// Where an archive's bytes are read from: a file, or bytes in memory.
struct byte_source {
    int fd = -1;
    const std::vector<unsigned char>* bytes = nullptr; // when fd < 0
    long long size = 0;
    // False when any of the `n` bytes at `offset` lies outside.
    bool read(long long offset, std::size_t n, unsigned char* out) const;
};

struct archive {
    archive_kind kind = archive_kind::nufx;
    std::vector<archive_node> nodes; // [0] is the root
    bool damaged = false;            // the headers stopped making sense part way
    bool master_damaged = false;     // a ShrinkIt master header that fails its CRC
    std::map<std::pair<unsigned, std::string>, unsigned> dirs; // (parent, name) to node
};

// Largest thread or entry read, and largest disk a disk archive may hold.
constexpr long long Max_member_bytes = Max_image_bytes;

namespace detail {

// Builds a directory under `parent` named `name`, or finds the one there.
unsigned archive_dir(archive& a, unsigned parent, const std::string& name);
// Adds `node` under the directories its path `parts` names (the last part
// is its own name).
void archive_add(archive& a, const std::vector<std::string>& parts, archive_node node);

// Finds the NuFX archive in the file (at its start, after a Binary II
// header, or inside a self-extracting wrapper); -1 when there is none.
long long nufx_start(const byte_source& src);
// True when the file is Binary II whose first entry's bytes begin as a
// ShrinkIt archive's do (its master header's id, or its first record's
// after it). Asked when nufx_start found no sound master header, it tells
// a .bxy whose master header is damaged from plain Binary II.
bool nufx_in_binary2(const byte_source& src);
// Reads the records' headers into `out`: as many as the master header
// counts, or, when `master_ok` is false, as many as read one after another
// (the archive then marked damaged).
open_result nufx_open(const byte_source& src, long long start, archive& out, bool master_ok = true);
// A disk archive's disk, decompressed (at most Max_member_bytes); not_image
// when the archive is not one disk.
open_result nufx_disk(const byte_source& src, long long start, std::vector<unsigned char>& disk);
bool nufx_read(const byte_source& src, const archive_node& n, const sink_fn& sink);

bool binary2_at(const byte_source& src, long long offset);
open_result binary2_open(const byte_source& src, archive& out);
bool binary2_read(const byte_source& src, const archive_node& n, const sink_fn& sink);

} // namespace detail

// A file archive open as a volume: its tree, and the file it reads from.
class archive_volume final : public volume {
  public:
    archive_volume(int fd, std::vector<unsigned char> bytes, long long size);
    ~archive_volume() override;
    // Reads the archive's headers; not_image when it is no file archive.
    open_result open();
    unsigned root_key() const override { return 0; }
    bool list(unsigned key, std::vector<entry>& out, bool& damaged) const override;
    bool read_file(const entry& e, const sink_fn& sink) const override;
    const char* why_unreadable(const entry& e) const override;
    volume_kind kind() const override {
        return tree_.kind == archive_kind::nufx ? volume_kind::nufx : volume_kind::binary2;
    }
    const archive& tree() const { return tree_; }
    // A ShrinkIt archive behind a self-extracting program is never written.
    bool sealed() const override { return sealed_; }

  private:
    int fd_;
    std::vector<unsigned char> bytes_;
    byte_source src_;
    archive tree_;
    bool sealed_ = false;
};

// The file archive at `path`, or in `bytes`; nullptr with `result` set
// when there is none (not_image) or it cannot be read.
std::unique_ptr<volume> open_archive_volume(const std::string& path, open_result& result);
std::unique_ptr<archive_volume> open_archive_memory(std::vector<unsigned char> bytes,
                                                    open_result& result);

// Begins an edit of the ShrinkIt file archive at `path` (a real path),
// bare or in a Binary II wrapper (nufx_edit.cpp): read_only for a disk
// archive or a self-extracting one, damaged when a record's header does
// not match its CRC.
write_result begin_nufx_edit(const std::string& path, std::unique_ptr<edit>& out);
// An empty ShrinkIt archive at `path`, which must not exist yet.
write_result create_nufx(const std::string& path);

} // namespace disk
