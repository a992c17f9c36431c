// SPDX-License-Identifier: MIT
// Editing ProDOS volumes on a working copy (block_edit.h): directory
// entries added, removed, renamed and locked (a full sub-directory grows
// by a block; the volume directory cannot), files stored as seedling,
// sapling or tree with every block written (never sparse). Blocks come
// from the volume's bit map (prodos_bitmap.cpp), written back at commit.
#include <cstring>

#include "disks/filesystems/prodos_layout.h"
#include "disks/write.h"

namespace disk {

using namespace prodos;

// Edits the directories and files of a ProDOS volume, with a block map in memory telling which
// blocks are free. A directory is named by the number of its first block, and a slot holds a copy
// of one directory block with the number of an entry in it. find and free_slot fill the slot in;
// their callers change the entry in the copy and write the block back. Directory and file blocks
// are written as each method goes, but the block map waits for flush, so begin must come before
// the edits and flush after them.
struct prodos_edit::slot {
    unsigned block = 0;
    unsigned index = 0; // entry number in the block, from 0
    block_buf buf{};
    unsigned char* entry() { return buf.data() + 4 + index * Entry_length; }
};

// A volume whose bit map or directory walk makes no sense is turned away here, so the methods
// below start from a complete block map.
write_result prodos_edit::begin(const std::string& path) {
    const write_result r = begin_on(path, file_system::prodos);
    if (r != write_result::ok) return r;
    return blocks_.load(im()) ? write_result::ok : write_result::damaged;
}

// Follows the directory's chain of blocks and leaves `s` on the entry when it is found. `name`
// must be in upper case, as same_name raises only the stored letters. A block met twice means a
// loop and counts as damage.
write_result prodos_edit::find(unsigned dir, const std::string& name, slot& s) {
    std::vector<bool> seen(im().total_blocks);
    for (unsigned block = dir, n = 0; block != 0; ++n) {
        if (block >= im().total_blocks || seen[block] || !read_block(im(), block, s.buf.data()))
            return write_result::damaged;
        seen[block] = true;
        s.block = block;
        // Entry 0 of the first block is the directory's header, not a file. A storage type of 0
        // marks an entry not in use, whose old name must not match.
        for (s.index = n == 0 ? 1 : 0; s.index < Entries_per_block; ++s.index)
            if ((s.entry()[0] >> 4) != 0 && same_name(s.entry(), name)) return write_result::ok;
        block = detail::word(s.buf.data() + 2);
    }
    return write_result::not_found;
}

// Leaves `s` on the first unused entry. This may write to the volume: a full sub-directory gets
// its new block linked in before the caller has stored anything there.
write_result prodos_edit::free_slot(unsigned dir, slot& s) {
    std::vector<bool> seen(im().total_blocks);
    unsigned last = 0;
    for (unsigned block = dir, n = 0; block != 0; ++n) {
        if (block >= im().total_blocks || seen[block] || !read_block(im(), block, s.buf.data()))
            return write_result::damaged;
        seen[block] = true;
        s.block = last = block;
        for (s.index = n == 0 ? 1 : 0; s.index < Entries_per_block; ++s.index)
            if ((s.entry()[0] >> 4) == 0) return write_result::ok;
        block = detail::word(s.buf.data() + 2);
    }
    if (dir == Volume_key) return write_result::dir_full;

    // A sub-directory grows by one block, and its entry in the parent says so.
    block_buf key{}, parent{};
    if (!read_block(im(), dir, key.data())) return write_result::damaged;
    // The header tells which block holds this directory's entry in the parent, and which entry it
    // is, counted from 1 with a header included. That block need not be the parent's first.
    const unsigned parent_block = detail::word(key.data() + 4 + 0x23);
    const unsigned parent_entry = key[4 + 0x25];
    if (parent_entry < 1 || parent_entry > Entries_per_block ||
        !read_block(im(), parent_block, parent.data()))
        return write_result::damaged;
    unsigned char* pe = parent.data() + 4 + (parent_entry - 1) * Entry_length;
    // Makes sure the entry found really leads back to this directory before its size is changed;
    // otherwise another file's entry would be altered.
    if ((pe[0] >> 4) != 0xD || detail::word(pe + 0x11) != dir) return write_result::damaged;
    unsigned fresh = 0;
    if (!blocks_.allocate(fresh)) return write_result::full;
    block_buf tail{};
    if (!read_block(im(), last, tail.data())) return write_result::damaged;
    put_word(tail.data() + 2, fresh);
    block_buf added{};
    put_word(added.data(), last);
    // A directory of one block and 512 bytes becomes two blocks and 1024 bytes, keeping the entry
    // in step with the chain.
    put_word(pe + 0x13, detail::word(pe + 0x13) + 1);
    put_triple(pe + 0x15, detail::triple(pe + 0x15) + Block_size);
    if (!write_block(im(), last, tail.data()) || !write_block(im(), fresh, added.data()) ||
        !write_block(im(), parent_block, parent.data()))
        return write_result::io_error;
    s.block = fresh;
    s.index = 0;
    s.buf = added;
    return write_result::ok;
}

// Changes the file count in the directory's header, which lies in its first block. It reads that
// block afresh, so a caller must write its own copy of the same block first, or that later write
// would undo the new count.
write_result prodos_edit::adjust_count(unsigned dir, int by) {
    block_buf key{};
    if (!read_block(im(), dir, key.data())) return write_result::damaged;
    const int count = static_cast<int>(detail::word(key.data() + 4 + 0x21)) + by;
    put_word(key.data() + 4 + 0x21, static_cast<unsigned>(count < 0 ? 0 : count));
    return write_block(im(), dir, key.data()) ? write_result::ok : write_result::io_error;
}

// Stores the data blocks first, then the index blocks, and the directory entry after them, so the
// entry never points to blocks not yet written. The room needed is worked out before the first
// data block is taken.
write_result prodos_edit::add_file(unsigned dir, const new_file& e,
                                   const std::vector<unsigned char>& data) {
    if (!valid_prodos_name(e.name)) return write_result::bad_name;
    if (data.size() > Max_eof) return write_result::full;
    slot s;
    write_result r = find(dir, e.name, s);
    if (r == write_result::ok) return write_result::exists;
    if (r != write_result::not_found) return r;
    if ((r = free_slot(dir, s)) != write_result::ok) return r;

    const unsigned long n = data.size();
    const unsigned data_blocks =
        n == 0 ? 1 : static_cast<unsigned>((n + Block_size - 1) / Block_size);
    // 513 bytes make 2 data blocks and 1 index, 3 in all. 131072 bytes make 256 data blocks, the
    // most one index can list, so 257 in all. One byte more makes 257 data blocks, 2 indexes and a
    // master: 260. An empty file still gets one block of zeros.
    const unsigned storage = n <= Block_size ? 1 : data_blocks <= 256 ? 2 : 3;
    const unsigned indexes = storage == 3 ? (data_blocks + 255) / 256 : storage == 2 ? 1 : 0;
    const unsigned needed = data_blocks + indexes + (storage == 3 ? 1 : 0);
    if (blocks_.free_blocks() < needed) return write_result::full;

    std::vector<unsigned> blocks(data_blocks);
    block_buf b{};
    for (unsigned i = 0; i < data_blocks; ++i) {
        // The result needs no check here or for the indexes below, because free_blocks has already
        // shown there are enough.
        blocks_.allocate(blocks[i]);
        b.fill(0);
        const std::size_t from = static_cast<std::size_t>(i) * Block_size;
        if (from < n)
            std::memcpy(b.data(), data.data() + from, std::min<std::size_t>(Block_size, n - from));
        if (!write_block(im(), blocks[i], b.data())) return write_result::io_error;
    }
    unsigned key = blocks[0];
    if (storage >= 2) {
        block_buf master{};
        for (unsigned x = 0; x < indexes; ++x) {
            block_buf index{};
            for (unsigned i = 0; i < 256 && x * 256 + i < data_blocks; ++i)
                put_index(index.data(), i, blocks[x * 256 + i]);
            unsigned at = 0;
            blocks_.allocate(at);
            if (!write_block(im(), at, index.data())) return write_result::io_error;
            // With a single index that index is the file's key block; with several, the master
            // written after the loop is.
            if (storage == 2) key = at;
            put_index(master.data(), x, at);
        }
        if (storage == 3) {
            blocks_.allocate(key);
            if (!write_block(im(), key, master.data())) return write_result::io_error;
        }
    }

    if (!read_block(im(), s.block, s.buf.data())) return write_result::io_error;
    unsigned char* p = s.entry();
    std::memset(p, 0, Entry_length);
    put_name(p, storage, e.name);
    p[0x10] = e.file_type;
    put_word(p + 0x11, key);
    put_word(p + 0x13, needed);
    put_triple(p + 0x15, n);
    put_date(p + 0x18, e.created);
    // A locked file gets 0xE3 without 0xC2, which is 0x21: it can still be read, but not written,
    // renamed or destroyed.
    p[0x1E] = e.locked ? Access_all & ~Access_changes : Access_all;
    put_word(p + 0x1F, e.aux_type);
    put_date(p + 0x21, e.modified);
    put_word(p + 0x25, dir);
    if (!write_block(im(), s.block, s.buf.data())) return write_result::io_error;
    return adjust_count(dir, 1);
}

// Writes the new directory's one block and then its entry in `dir`. `key` returns the block's
// number, which the other methods take as `dir`. The rest of the block stays zero, so its entries
// read as unused.
write_result prodos_edit::make_dir(unsigned dir, const new_file& d, unsigned& key) {
    const std::string& name = d.name;
    if (!valid_prodos_name(name)) return write_result::bad_name;
    slot s;
    write_result r = find(dir, name, s);
    if (r == write_result::ok) return write_result::exists;
    if (r != write_result::not_found) return r;
    if ((r = free_slot(dir, s)) != write_result::ok) return r;
    if (!blocks_.allocate(key)) return write_result::full;

    block_buf head{};
    unsigned char* h = head.data() + 4;
    put_name(h, 0xE, name);
    h[0x10] = 0x75; // as ProDOS itself writes it
    put_date(h + 0x18, d.created);
    h[0x1E] = Access_all;
    h[0x1F] = Entry_length;
    h[0x20] = Entries_per_block;
    // These two fields point back to the entry in the parent, and free_slot relies on them when
    // the directory has to grow. The number is counted from 1, so index 0 is stored as 1.
    put_word(h + 0x23, s.block);
    h[0x25] = static_cast<unsigned char>(s.index + 1);
    h[0x26] = Entry_length;
    if (!write_block(im(), key, head.data())) return write_result::io_error;

    if (!read_block(im(), s.block, s.buf.data())) return write_result::io_error;
    unsigned char* p = s.entry();
    std::memset(p, 0, Entry_length);
    put_name(p, 0xD, name);
    p[0x10] = 0x0F;
    put_word(p + 0x11, key);
    put_word(p + 0x13, 1);
    put_triple(p + 0x15, Block_size);
    put_date(p + 0x18, d.created);
    p[0x1E] = d.locked ? Access_all & ~Access_changes : Access_all;
    put_date(p + 0x21, d.modified);
    put_word(p + 0x25, dir);
    if (!write_block(im(), s.block, s.buf.data())) return write_result::io_error;
    return adjust_count(dir, 1);
}

// Gives a file's blocks back to the block map by following its pointers from the key block. The
// contents of the blocks are left as they are, and the entry is the caller's to clear.
write_result prodos_edit::free_file_blocks(const unsigned char* entry) {
    const unsigned total = im().total_blocks;
    auto fork = [&](unsigned storage, unsigned key) {
        if (key == 0 || key >= total) return false;
        if (storage == 1) {
            blocks_.release(key);
            return true;
        }
        if (storage != 2 && storage != 3) return false;
        block_buf top{};
        if (!read_block(im(), key, top.data())) return false;
        for (unsigned i = 0; i < (storage == 2 ? 256u : 128u); ++i) {
            const unsigned p = top[i] | top[256 + i] << 8;
            // A zero pointer stands for a sparse part of the file, which has no block to give
            // back.
            if (p == 0) continue;
            if (p >= total) return false;
            if (storage == 3) {
                block_buf index{};
                if (!read_block(im(), p, index.data())) return false;
                for (unsigned j = 0; j < 256; ++j) {
                    const unsigned q = index[j] | index[256 + j] << 8;
                    if (q >= total) return false;
                    if (q != 0) blocks_.release(q);
                }
            }
            blocks_.release(p);
        }
        blocks_.release(key);
        return true;
    };
    const unsigned storage = entry[0] >> 4, key = detail::word(entry + 0x11);
    bool ok;
    if (storage == 5) {
        block_buf ext{};
        ok = key != 0 && key < total && read_block(im(), key, ext.data()) &&
             fork(ext[0] & 0x0F, detail::word(ext.data() + 1)) &&
             fork(ext[0x100] & 0x0F, detail::word(ext.data() + 0x101));
        if (ok) blocks_.release(key);
    } else {
        ok = fork(storage, key);
    }
    return ok ? write_result::ok : write_result::damaged;
}

// Frees what the entry owns, then clears the entry and lowers the directory's count. A directory
// must be empty to go.
write_result prodos_edit::remove(unsigned dir, const std::string& name) {
    slot s;
    write_result r = find(dir, name, s);
    if (r != write_result::ok) return r;
    unsigned char* p = s.entry();
    if (!(p[0x1E] & 0x80)) return write_result::read_only; // destroy not enabled
    if ((p[0] >> 4) == 0xD) {
        std::vector<unsigned> chain;
        std::vector<bool> seen(im().total_blocks);
        block_buf b{};
        for (unsigned block = detail::word(p + 0x11), n = 0; block != 0; ++n) {
            if (block >= im().total_blocks || seen[block] || !read_block(im(), block, b.data()))
                return write_result::damaged;
            seen[block] = true;
            chain.push_back(block);
            for (unsigned i = n == 0 ? 1 : 0; i < Entries_per_block; ++i)
                if ((b[4 + i * Entry_length] >> 4) != 0) return write_result::not_empty;
            block = detail::word(b.data() + 2);
        }
        // The blocks are released only once the whole chain has proved empty, so a not_empty
        // answer leaves the block map unchanged.
        for (unsigned block : chain)
            blocks_.release(block);
    } else if ((r = free_file_blocks(p)) != write_result::ok) {
        return r;
    }
    // A storage type of 0 is what marks the entry unused, for find and free_slot alike; its other
    // bytes can stay.
    p[0] = 0;
    if (!write_block(im(), s.block, s.buf.data())) return write_result::io_error;
    return adjust_count(dir, -1);
}

// Changes the name in place, so the file keeps its blocks, dates and access. A file also takes the
// type and aux type of `to`, while a directory keeps its own.
write_result prodos_edit::rename(unsigned dir, const std::string& name, const new_file& to) {
    if (!valid_prodos_name(to.name)) return write_result::bad_name;
    slot s, other;
    write_result r = find(dir, name, s);
    if (r != write_result::ok) return r;
    if (!(s.entry()[0x1E] & 0x40)) return write_result::read_only; // rename not enabled
    // With the name unchanged the search would find the entry itself and answer exists; skipping
    // it lets a call change just the type and aux type. `other` keeps the second search from
    // overwriting `s`.
    if (to.name != name) {
        r = find(dir, to.name, other);
        if (r == write_result::ok) return write_result::exists;
        if (r != write_result::not_found) return r;
    }
    unsigned char* p = s.entry();
    const unsigned storage = p[0] >> 4;
    put_name(p, storage, to.name);
    if (storage == 0xD) { // the sub-directory's own header carries its name too
        block_buf head{};
        const unsigned key = detail::word(p + 0x11);
        if (key >= im().total_blocks || !read_block(im(), key, head.data()) ||
            (head[4] >> 4) != 0xE)
            return write_result::damaged;
        put_name(head.data() + 4, 0xE, to.name);
        if (!write_block(im(), key, head.data())) return write_result::io_error;
    } else {
        p[0x10] = to.file_type;
        put_word(p + 0x1F, to.aux_type);
    }
    return write_block(im(), s.block, s.buf.data()) ? write_result::ok : write_result::io_error;
}

// Switches the three change bits together and leaves the others alone: locking turns 0xE3 into
// 0x21, and unlocking turns 0x21 back into 0xE3.
write_result prodos_edit::set_access(unsigned dir, const std::string& name, bool locked) {
    slot s;
    const write_result r = find(dir, name, s);
    if (r != write_result::ok) return r;
    unsigned char* p = s.entry();
    p[0x1E] =
        static_cast<unsigned char>(locked ? p[0x1E] & ~Access_changes : p[0x1E] | Access_changes);
    return write_block(im(), s.block, s.buf.data()) ? write_result::ok : write_result::io_error;
}

// Until this succeeds, the bit map in the image does not show the blocks taken and released by the
// edits.
write_result prodos_edit::flush() {
    return blocks_.save(im()) ? write_result::ok : write_result::io_error;
}

} // namespace disk
