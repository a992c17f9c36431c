// File archives as volumes: a ShrinkIt (NuFX) archive's records or a
// Binary II file's entries, read from their headers alone into a tree of
// directories and files that lists and reads through the same calls as a
// disk image (disk::list, disk::read_file). Each file's bytes are
// decompressed when it is read, never on listing. A ShrinkIt disk archive
// (one record holding a whole disk) is no file archive: it opens as the
// volume it holds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/disk_image.h"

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
    entry e;              // e.key is the node's own index; e.dir_block its directory's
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

struct archive {
    archive_kind kind = archive_kind::nufx;
    std::vector<archive_node> nodes; // [0] is the root
    bool damaged = false;            // the headers stopped making sense part way
    std::map<std::pair<unsigned, std::string>, unsigned> dirs; // (parent, name) to node
};

// Largest thread or entry read, and largest disk a disk archive may hold.
constexpr long long Max_member_bytes = Max_image_bytes;

namespace detail {

// Reads `n` bytes at `offset` of the image's file (or its bytes in memory).
bool read_at(const image& im, long long offset, std::size_t n, unsigned char* out);

// Builds a directory under `parent` named `name`, or finds the one there.
unsigned archive_dir(archive& a, unsigned parent, const std::string& name);
// Adds `node` under the directories its path `parts` names (the last part
// is its own name).
void archive_add(archive& a, const std::vector<std::string>& parts, archive_node node);

// Finds the NuFX archive in the file (at its start, after a Binary II
// header, or inside a self-extracting wrapper); -1 when there is none.
long long nufx_start(const image& im);
// Reads the records' headers. A disk archive's volume comes back in
// `volume` (decompressed, bounded) instead of a tree.
open_result nufx_open(const image& im, long long start, archive& out,
                      std::vector<unsigned char>& volume);
bool nufx_read(const image& im, const archive_node& n, const sink_fn& sink);

bool binary2_at(const image& im, long long offset);
open_result binary2_open(const image& im, archive& out);
bool binary2_read(const image& im, const archive_node& n, const sink_fn& sink);

// The hook of disk::open and disk::open_memory: `im` is a file no volume
// was found in; gives it back as a file archive or a disk archive's
// volume, or nullptr with `result` set.
std::unique_ptr<image> open_archive(std::unique_ptr<image> im, open_result& result);
bool archive_list(const image& im, unsigned key, std::vector<entry>& out, bool& damaged);
bool archive_read(const image& im, const entry& e, const sink_fn& sink);

} // namespace detail

} // namespace disk
