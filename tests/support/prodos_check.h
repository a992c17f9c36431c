// SPDX-License-Identifier: MIT
// A whole-volume check of a ProDOS image, written from the format facts
// alone: every block belongs to exactly one owner (the boot blocks, the bit
// map, a directory or a file), the bit map marks exactly those blocks used,
// every directory's file count and every entry's blocks-used count and
// header pointer are right, a sub-directory's header points back to its
// entry, and every file reads to its EOF. Gives the problems found.
#pragma once

#include <string>
#include <vector>

#include "disks/image.h"

namespace prodos_check {

class checker {
  public:
    explicit checker(const disk::image& im) : im_(im), owner_(im.total_blocks, 0) {}

    std::vector<std::string> run() {
        claim(0, "boot");
        claim(1, "boot");
        const unsigned bitmap_blocks = (im_.total_blocks + 4095) / 4096;
        for (unsigned i = 0; i < bitmap_blocks; ++i)
            claim(im_.bitmap_block + i, "bit map");
        directory(2, 0, 0, "/");
        bitmap(bitmap_blocks);
        return problems_;
    }

  private:
    void problem(const std::string& what) { problems_.push_back(what); }

    bool claim(unsigned block, const std::string& who) {
        if (block >= im_.total_blocks) {
            problem(who + ": block " + std::to_string(block) + " past the volume");
            return false;
        }
        if (owner_[block]) {
            problem(who + ": block " + std::to_string(block) + " used twice");
            return false;
        }
        owner_[block] = 1;
        return true;
    }

    static unsigned word(const unsigned char* p) { return p[0] | p[1] << 8; }

    // Blocks of one fork (storage 1, 2 or 3); counts them into `used`.
    void fork(unsigned storage, unsigned key, const std::string& who, unsigned& used) {
        if (!claim(key, who)) return;
        ++used;
        if (storage == 1) return;
        unsigned char top[512];
        if (!disk::read_block(im_, key, top)) return problem(who + ": key block unreadable");
        for (unsigned i = 0; i < (storage == 2 ? 256u : 128u); ++i) {
            const unsigned p = top[i] | top[256 + i] << 8;
            if (p == 0) continue;
            if (!claim(p, who)) continue;
            ++used;
            if (storage != 3) continue;
            unsigned char index[512];
            if (!disk::read_block(im_, p, index)) return problem(who + ": index unreadable");
            for (unsigned j = 0; j < 256; ++j) {
                const unsigned q = index[j] | index[256 + j] << 8;
                if (q != 0 && claim(q, who)) ++used;
            }
        }
    }

    void directory(unsigned key, unsigned parent_block, unsigned parent_entry,
                   const std::string& path) {
        unsigned chain = 0, active = 0, count = 0;
        std::vector<unsigned> blocks;
        for (unsigned block = key; block != 0;) {
            if (!claim(block, path)) return;
            unsigned char b[512];
            if (!disk::read_block(im_, block, b)) return problem(path + ": block unreadable");
            blocks.push_back(block);
            const unsigned first = chain == 0 ? 1 : 0;
            if (chain == 0) {
                const unsigned char* h = b + 4;
                count = word(h + 0x21);
                if ((h[0] >> 4) != (key == 2 ? 0xFu : 0xEu))
                    problem(path + ": header storage type");
                if (key != 2 && (word(h + 0x23) != parent_block || h[0x25] != parent_entry))
                    problem(path + ": header does not point back to its entry");
            }
            for (unsigned i = first; i < 13; ++i) {
                const unsigned char* e = b + 4 + i * 0x27;
                if ((e[0] >> 4) == 0) continue;
                ++active;
                entry(e, key, block, i + 1, path);
            }
            ++chain;
            block = word(b + 2);
        }
        if (active != count)
            problem(path + ": file count " + std::to_string(count) + ", entries " +
                    std::to_string(active));
    }

    void entry(const unsigned char* e, unsigned dir_key, unsigned block, unsigned number,
               const std::string& path) {
        const std::string name(reinterpret_cast<const char*>(e + 1), e[0] & 0x0F);
        const std::string who = path + name;
        const unsigned storage = e[0] >> 4, key = word(e + 0x11), used_says = word(e + 0x13);
        const unsigned long eof =
            e[0x15] | e[0x16] << 8 | static_cast<unsigned long>(e[0x17]) << 16;
        if (word(e + 0x25) != dir_key) problem(who + ": header pointer");
        unsigned used = 0;
        if (storage == 0xD) {
            const std::size_t before = count_owned();
            directory(key, block, number, who + "/");
            used = static_cast<unsigned>(count_owned() - before); // includes what is below
            unsigned chain = 0;
            for (unsigned b = key; b != 0 && chain <= im_.total_blocks; ++chain) {
                unsigned char d[512];
                if (!disk::read_block(im_, b, d)) break;
                b = word(d + 2);
            }
            if (used_says != chain) problem(who + ": blocks used " + std::to_string(used_says));
            if (eof != chain * 512UL) problem(who + ": EOF of a directory");
            return;
        }
        if (storage == 5) {
            unsigned char ext[512];
            if (!claim(key, who) || !disk::read_block(im_, key, ext)) return;
            used = 1;
            fork(ext[0] & 0x0F, word(ext + 1), who, used);
            if ((ext[0x100] & 0x0F) != 0) fork(ext[0x100] & 0x0F, word(ext + 0x101), who, used);
        } else if (storage >= 1 && storage <= 3) {
            fork(storage, key, who, used);
        } else {
            return problem(who + ": storage type " + std::to_string(storage));
        }
        if (used != used_says)
            problem(who + ": blocks used " + std::to_string(used_says) + ", found " +
                    std::to_string(used));
        disk::entry de;
        de.name = name;
        de.form = static_cast<unsigned char>(storage);
        de.key = key;
        de.eof = static_cast<long>(eof);
        if (storage == 5) {
            unsigned char ext[512];
            if (disk::read_block(im_, key, ext))
                de.eof = static_cast<long>(ext[5] | ext[6] << 8 | ext[7] << 16);
        }
        std::vector<unsigned char> data;
        if (!disk::read_file(im_, de, data) || static_cast<long>(data.size()) != de.eof)
            problem(who + ": unreadable");
    }

    std::size_t count_owned() const {
        std::size_t n = 0;
        for (unsigned char o : owner_)
            n += o;
        return n;
    }

    void bitmap(unsigned bitmap_blocks) {
        std::vector<unsigned char> map(bitmap_blocks * 512);
        for (unsigned i = 0; i < bitmap_blocks; ++i)
            if (!disk::read_block(im_, im_.bitmap_block + i, map.data() + i * 512))
                return problem("bit map unreadable");
        for (unsigned b = 0; b < im_.total_blocks; ++b) {
            const bool marked_free = (map[b / 8] >> (7 - b % 8)) & 1;
            if (owner_[b] && marked_free) problem("block " + std::to_string(b) + " used but free");
            if (!owner_[b] && !marked_free)
                problem("block " + std::to_string(b) + " marked used, owned by nothing");
        }
    }

    const disk::image& im_;
    std::vector<unsigned char> owner_;
    std::vector<std::string> problems_;
};

inline std::vector<std::string> check(const disk::image& im) {
    return checker(im).run();
}

} // namespace prodos_check
