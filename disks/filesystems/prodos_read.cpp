// SPDX-License-Identifier: MIT
// ProDOS volumes: the volume header, directory block chains and the
// seedling, sapling, tree and extended files, every pointer checked
// against the volume and every chain against loops.
#include <algorithm>
#include <cstring>
#include <vector>

#include "disks/image.h"

namespace disk::detail {

namespace {

constexpr unsigned Entry_length = 0x27;
constexpr unsigned Entries_per_block = 0x0D;
constexpr unsigned Pointers_per_index = 256;

bool listed_storage(unsigned st) {
    return st == 1 || st == 2 || st == 3 || st == 5 || st == 0xD;
}

// The block number at position i of an index block (low bytes, then high bytes).
unsigned index_pointer(const unsigned char* index, unsigned i) {
    return index[i] | index[Pointers_per_index + i] << 8;
}

// Reads the data of one fork: `storage` 1, 2 or 3 with its key block.
bool read_fork(const image& im, unsigned storage, unsigned key, unsigned long eof,
               const sink_fn& sink) {
    if (eof == 0) return true;
    if (storage < 1 || storage > 3 || key == 0 || key >= im.total_blocks) return false;
    // Blocks past what the key can reach are sparse, as ProDOS reads them
    // (a seedling with a 16 MB EOF is 512 bytes and zeros).
    const unsigned long reach = storage == 1 ? 1 : storage == 2 ? Pointers_per_index : 128UL * 256;
    const unsigned long blocks = (eof + Block_size - 1) / Block_size;
    unsigned char index[Block_size], master[Block_size];
    unsigned loaded_index = 0; // the index block now in `index`, 0 for none
    if (storage == 3 && !read_block(im, key, master)) return false;
    if (storage == 2 && !read_block(im, key, index)) return false;
    // The data blocks are gathered a batch at a time and read together, so
    // blocks that lie side by side cost one read.
    constexpr std::size_t Batch = 64;
    unsigned pointers[Batch];
    std::vector<unsigned char> data(Batch * Block_size);
    std::size_t held = 0;
    unsigned long first = 0; // the file block of pointers[0]
    auto hand_on = [&] {
        if (held == 0) return true;
        if (!im.dev->read_blocks(pointers, held, data.data())) return false;
        const unsigned long bytes =
            std::min<unsigned long>(eof - first * Block_size, held * Block_size);
        held = 0;
        return sink(data.data(), bytes);
    };
    for (unsigned long i = 0; i < blocks; ++i) {
        unsigned pointer = key;
        if (i >= reach) {
            pointer = 0;
        } else if (storage == 2) {
            pointer = index_pointer(index, static_cast<unsigned>(i));
        } else if (storage == 3) {
            const unsigned which = index_pointer(master, static_cast<unsigned>(i / 256));
            if (which >= im.total_blocks) return false;
            if (which == 0) {
                pointer = 0; // a whole sparse index
            } else {
                if (which != loaded_index) {
                    if (!read_block(im, which, index)) return false;
                    loaded_index = which;
                }
                pointer = index_pointer(index, static_cast<unsigned>(i % 256));
            }
        }
        if (pointer >= im.total_blocks) return false;
        if (held == 0) first = i;
        pointers[held++] = pointer;
        if (held == Batch && !hand_on()) return false;
    }
    return hand_on();
}

} // namespace

date_time prodos_date(const unsigned char* p) {
    const unsigned d = word(p);
    date_time t;
    const int month = static_cast<int>(d >> 5 & 15), day = static_cast<int>(d & 31);
    if (d == 0 || month < 1 || month > 12 || day < 1) return t;
    const int y = static_cast<int>(d >> 9);
    t.year = y < 40 ? 2000 + y : 1900 + y;
    t.month = month;
    t.day = day;
    t.hour = p[3] < 24 ? p[3] : 0;
    t.minute = p[2] < 60 ? p[2] : 0;
    return t;
}

bool prodos_header_ok(const unsigned char* b, unsigned image_blocks) {
    const unsigned char* h = b + 4;
    const unsigned total = word(h + 0x25), bitmap = word(h + 0x23);
    (void)image_blocks; // a truncated image still shows what it holds
    return word(b) == 0 && (h[0] >> 4) == 0xF && (h[0] & 0x0F) != 0 && h[0x1F] == Entry_length &&
           h[0x20] == Entries_per_block && total >= 7 && bitmap >= 3 && bitmap < total;
}

bool prodos_list(const image& im, unsigned key, std::vector<entry>& out, bool& damaged) {
    std::vector<bool> seen(im.total_blocks);
    unsigned char b[Block_size];
    unsigned length = Entry_length, per_block = Entries_per_block;
    for (unsigned block = key, n = 0; block != 0; ++n) {
        if (block >= im.total_blocks || seen[block] || !read_block(im, block, b)) {
            if (n == 0) return false;
            damaged = true;
            break;
        }
        seen[block] = true;
        unsigned first = 0;
        if (n == 0) {
            const unsigned st = b[4] >> 4;
            if (st != (key == 2 ? 0xF : 0xE)) return false;
            // The header gives the entry layout; one that cannot fit a block is ignored.
            if (b[4 + 0x1F] >= Entry_length && b[4 + 0x20] >= 1 &&
                4 + b[4 + 0x1F] * b[4 + 0x20] <= Block_size) {
                length = b[4 + 0x1F];
                per_block = b[4 + 0x20];
            }
            first = 1;
        }
        for (unsigned i = first; i < per_block; ++i) {
            const unsigned char* p = b + 4 + i * length;
            const unsigned st = p[0] >> 4, name_len = p[0] & 0x0F;
            if (st == 0) continue;
            if (name_len == 0 || !listed_storage(st)) {
                damaged = damaged || name_len == 0;
                continue;
            }
            entry e;
            e.name.assign(reinterpret_cast<const char*>(p + 1), name_len);
            e.form = static_cast<unsigned char>(st); // the storage type
            e.directory = st == 0xD;
            e.file_type = p[0x10];
            e.key = word(p + 0x11);
            e.blocks_used = word(p + 0x13);
            e.eof = static_cast<long>(triple(p + 0x15));
            e.created = prodos_date(p + 0x18);
            e.locked = (p[0x1E] & 0x02) == 0;
            e.aux_type = static_cast<unsigned short>(word(p + 0x1F));
            e.modified = prodos_date(p + 0x21);
            if (st == 5) { // the data fork's size is in the extended key block
                unsigned char k[Block_size];
                if (e.key != 0 && e.key < im.total_blocks && read_block(im, e.key, k))
                    e.eof = static_cast<long>(triple(k + 5));
                else
                    e.eof = 0;
            }
            out.push_back(std::move(e));
        }
        block = word(b + 2);
    }
    return true;
}

bool prodos_read(const image& im, const entry& e, const sink_fn& sink) {
    if (e.form == 5) {
        unsigned char k[Block_size];
        if (e.key == 0 || e.key >= im.total_blocks || !read_block(im, e.key, k)) return false;
        return read_fork(im, k[0] & 0x0F, word(k + 1), triple(k + 5), sink);
    }
    return read_fork(im, e.form, e.key, static_cast<unsigned long>(e.eof), sink);
}

} // namespace disk::detail
