// SPDX-License-Identifier: MIT
// The only file that reads blocks and sectors itself: the owners of each
// are found from the directory entries' key blocks and storage kinds.
#include "bvdisk/check_volume.h"

#include <cstdio>
#include <functional>
#include <memory>

#include "bvdisk/location.h"
#include "disks/archives/archive.h"
#include "disks/image.h"

namespace bvdisk {

namespace {

using problem_list = std::vector<std::string>;

// `f` must be a literal with at most two %u conversions. Text past 159 characters is cut off, so
// callers join paths and names on with + rather than pass them through here, where a % in a name
// would also be read as a conversion.
std::string format(const char* f, unsigned a, unsigned b = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// Two bytes, low one first: 0x2A 0x01 gives 0x012A, or 298.
unsigned word_at(const unsigned char* p) {
    return p[0] | p[1] << 8;
}

// --- ProDOS ------------------------------------------------------------------

class prodos_owners {
  public:
    // One owner string per block of the volume, at first all empty. An empty string means that
    // nothing has claimed the block yet.
    prodos_owners(const disk::image& im, problem_list& p)
        : im_(im), p_(p), owner_(im.total_blocks) {}

    // The order matters: the fixed blocks are claimed first, then the walk from block 2 claims
    // what directories and files hold, and only then can the bit map be compared with the full
    // list of owners.
    void run() {
        claim(0, "the boot blocks");
        claim(1, "the boot blocks");
        // A bit map block holds 512 * 8 = 4096 bits, one per block, and the division rounds up:
        // 280 blocks need 1 bit map block, 4097 need 2.
        const unsigned bitmap_blocks = (im_.total_blocks + 4095) / 4096;
        for (unsigned i = 0; i < bitmap_blocks; ++i)
            claim(im_.bitmap_block + i, "the bit map");
        directory(2, "/", 0);
        compare_bitmap(bitmap_blocks);
    }

  private:
    // True only when the block was free and is now owned by `who`. On a second claim the first
    // owner stays and both are named. Callers don't read through a block whose claim failed, so a
    // chain that comes back on itself ends here instead of being followed again.
    bool claim(unsigned block, const std::string& who) {
        if (block >= owner_.size()) {
            p_.push_back(who + ": block " + std::to_string(block) + " lies past the volume");
            return false;
        }
        if (!owner_[block].empty()) {
            p_.push_back(format("block %u is used twice", block) + ": by " + owner_[block] +
                         " and by " + who);
            return false;
        }
        owner_[block] = who;
        return true;
    }

    bool block(unsigned b, unsigned char* out, const std::string& who) {
        if (disk::read_block(im_, b, out)) return true;
        p_.push_back(who + format(": block %u cannot be read", b));
        return false;
    }

    // An index block's data blocks (0 is a hole); returns how many blocks.
    unsigned index(unsigned b, const std::string& who) {
        // ProDOS splits its pointers: the low bytes fill the first half of the index block, the
        // high bytes the second. Entry 3 is ix[3] and ix[259].
        unsigned char ix[512];
        if (!claim(b, who) || !block(b, ix, who)) return 1;
        unsigned n = 1;
        for (unsigned i = 0; i < 256; ++i)
            if (const unsigned d = ix[i] | ix[256 + i] << 8; d != 0 && claim(d, who)) ++n;
        return n;
    }

    // Claims the blocks of one fork and returns how many it holds, its index blocks included. Kind
    // 1 is a single data block, 2 an index block over data blocks, 3 a master index over index
    // blocks. Holes take no block and are not counted, which is how the entry's own figure is
    // reckoned too.
    unsigned fork(unsigned storage, unsigned key, const std::string& who) {
        switch (storage) {
        case 1:
            return claim(key, who) ? 1 : 0;
        case 2:
            return index(key, who);
        case 3: {
            unsigned char master[512];
            if (!claim(key, who) || !block(key, master, who)) return 1;
            unsigned n = 1;
            // Only 128 entries count: 128 index blocks of 256 data blocks of 512 bytes make 16 MB,
            // the most a ProDOS file can reach.
            for (unsigned i = 0; i < 128; ++i)
                if (const unsigned ix = master[i] | master[256 + i] << 8; ix != 0)
                    n += index(ix, who);
            return n;
        }
        default:
            p_.push_back(who + format(": storage kind %u is not one ProDOS has", storage));
            return 0;
        }
    }

    // Walks one directory's linked blocks, claims them and what each entry owns, and calls itself
    // for subdirectories. `path` is both the prefix of the names in messages and the owner
    // recorded for the blocks.
    void directory(unsigned key, const std::string& path, int depth) {
        if (depth > 64) {
            p_.push_back(path + ": directories nested too deep (a loop?)");
            return;
        }
        unsigned count = 0, listed = 0;
        bool first = true;
        // `prev` starts at 0 because the first block of a directory has no predecessor, so its
        // back pointer must be 0 as well.
        for (unsigned b = key, prev = 0, blocks = 0; b != 0; ++blocks) {
            unsigned char d[512];
            if (!claim(b, path + " (directory)") || !block(b, d, path)) return;
            if (word_at(d) != prev)
                p_.push_back(path +
                             format(": directory block %u does not point back to %u", b, prev));
            const unsigned per_block = 13;
            for (unsigned i = 0; i < per_block; ++i) {
                // Four bytes of links come first, then 13 entries of 39 bytes: 4 + 13 * 39 = 511,
                // so the last entry still ends within the block.
                const unsigned char* e = d + 4 + i * 39;
                // One byte holds both: 0x26 is storage kind 2 with a name of 6 characters.
                const unsigned storage = e[0] >> 4, len = e[0] & 0x0F;
                // The first slot of the first block is the directory's own header, not a file. It
                // gives the number of entries that `listed` is checked against at the end.
                if (first && i == 0) {
                    count = word_at(e + 0x21);
                    continue;
                }
                // Storage kind 0 marks a deleted or unused slot, which the header's count leaves
                // out.
                if (storage == 0) continue;
                ++listed;
                const std::string name(reinterpret_cast<const char*>(e + 1), len);
                const std::string who = (path == "/" ? "/" : path + "/") + name;
                if (len == 0) p_.push_back(who + ": an entry with no name");
                const unsigned key_block = word_at(e + 0x11);
                const unsigned used = word_at(e + 0x13);
                unsigned counted = 0;
                if (storage == 0xD) {
                    counted = 0; // the directory's blocks are claimed as it is walked
                    // The walk below claims blocks for the subdirectory and for what lies under
                    // it, so the growth in owned blocks is the size of the whole subtree.
                    const std::size_t before = count_owned();
                    directory(key_block, who, depth + 1);
                    counted = static_cast<unsigned>(count_owned() - before);
                } else if (storage == 5) {
                    // An extended file's key block describes two forks, the data fork at 0 and the
                    // resource fork at 0x100, each as a storage kind and a key block. The key
                    // block counts too: forks of 1 and 3 blocks make 5 in all.
                    unsigned char x[512];
                    if (!claim(key_block, who) || !block(key_block, x, who)) continue;
                    counted = 1 + fork(x[0], word_at(x + 1), who + " (data fork)") +
                              fork(x[0x100], word_at(x + 0x101), who + " (resource fork)");
                } else {
                    counted = fork(storage, key_block, who);
                }
                // Directories are left out: their entry gives only the directory's own blocks,
                // while `counted` takes in the files below them.
                if (counted != used && storage != 0xD)
                    p_.push_back(who + format(": says it uses %u blocks, holds %u", used, counted));
            }
            first = false;
            prev = b;
            b = word_at(d + 2);
            if (blocks > im_.total_blocks) {
                p_.push_back(path + ": the directory's chain of blocks loops");
                return;
            }
        }
        // Reached only when the chain ran to its end. The early returns above skip it, as a
        // partial `listed` would raise a second, misleading problem.
        if (listed != count)
            p_.push_back(path + format(": says it holds %u entries, holds %u", count, listed));
    }

    std::size_t count_owned() const {
        std::size_t n = 0;
        for (const std::string& o : owner_)
            n += !o.empty();
        return n;
    }

    void compare_bitmap(unsigned bitmap_blocks) {
        unsigned lost = 0, first_lost = 0;
        for (unsigned i = 0; i < bitmap_blocks; ++i) {
            unsigned char m[512];
            if (!block(im_.bitmap_block + i, m, "the bit map")) return;
            for (unsigned bit = 0; bit < 4096; ++bit) {
                const unsigned b = i * 4096 + bit;
                // The last bit map block usually has bits beyond the end of the volume, and these
                // stand for no block.
                if (b >= owner_.size()) break;
                // A set bit means free, with the highest bit first: block 10 is byte 1, mask 0x80
                // >> 2 = 0x20.
                const bool free = (m[bit / 8] & (0x80 >> (bit % 8))) != 0;
                if (free && !owner_[b].empty())
                    p_.push_back(format("block %u is in use", b) + " (by " + owner_[b] +
                                 ") but the bit map marks it free");
                // `lost++` comes last in the condition, so it counts only blocks that are in use
                // without an owner, and the first of them is kept. They share one message, since a
                // single lost file could otherwise give hundreds.
                if (!free && owner_[b].empty() && lost++ == 0) first_lost = b;
            }
        }
        if (lost)
            p_.push_back(format("%u blocks are marked in use but belong to nothing (the first: %u)",
                                lost, first_lost));
    }

    const disk::image& im_;
    problem_list& p_;
    std::vector<std::string> owner_;
};

// --- DOS 3.3 -------------------------------------------------------------------

void check_dos33(const disk::image& im, problem_list& p) {
    // The VTOC leads to the catalog and holds the free-sector map, so without it there is nothing
    // more to check.
    unsigned char vtoc[256];
    if (!disk::read_sector(im, 17, 0, vtoc)) {
        p.push_back("the VTOC cannot be read");
        return;
    }
    // A DOS 3.2 disk has 13 sectors a track, its bits in the VTOC's words
    // left-justified as for 16.
    const unsigned per_track = im.dev ? im.dev->track_sectors : 16;
    // Sixteen slots a track even on a 13-sector disk, so that t * 16 + s finds the slot on both.
    // The bounds test in `claim` must come before this index is used.
    std::vector<std::string> owner(35 * 16);
    auto claim = [&](unsigned t, unsigned s, const std::string& who) {
        if (t >= 35 || s >= per_track) {
            p.push_back(who + format(": track %u sector %u lies past the disk", t, s));
            return false;
        }
        std::string& o = owner[t * 16 + s];
        if (!o.empty()) {
            p.push_back(format("track %u sector %u is used twice", t, s) + ": by " + o +
                        " and by " + who);
            return false;
        }
        o = who;
        return true;
    };
    claim(17, 0, "the VTOC");
    unsigned t = vtoc[1], s = vtoc[2];
    // Track 0 sector 0 ends the chain. A chain that loops ends at the failed claim, and no chain
    // can be longer than the disk's 560 sectors.
    for (int n = 0; (t || s) && n < 35 * 16; ++n) {
        unsigned char c[256];
        if (!claim(t, s, "the catalog") || !disk::read_sector(im, t, s, c)) break;
        for (unsigned i = 0; i < 7; ++i) {
            // Seven entries of 35 bytes fill the sector exactly: 11 + 7 * 35 = 256.
            const unsigned char* e = c + 0x0B + i * 35;
            // A first byte of 0 is a slot never used, 0xFF a deleted file, whose sectors may by
            // now belong to another.
            if (e[0] == 0 || e[0] == 0xFF) continue;
            std::string name;
            for (int k = 0; k < 30; ++k)
                name += static_cast<char>(e[3 + k] & 0x7F);
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            // The entry points to the file's first track/sector list. Each list names up to 122
            // data sectors and links to the next list in its bytes 1 and 2. A 0/0 pair within a
            // list is a hole or an unused slot and claims nothing.
            unsigned lt = e[0], ls = e[1];
            for (int lists = 0; (lt || ls) && lists < 35 * 16; ++lists) {
                unsigned char l[256];
                if (!claim(lt, ls, name) || !disk::read_sector(im, lt, ls, l)) break;
                for (unsigned k = 0; k < 122; ++k)
                    if (l[0x0C + 2 * k] || l[0x0D + 2 * k])
                        claim(l[0x0C + 2 * k], l[0x0D + 2 * k], name);
                lt = l[1];
                ls = l[2];
            }
        }
        t = c[1];
        s = c[2];
    }
    for (unsigned tr = 0; tr < 35; ++tr)
        for (unsigned se = 0; se < per_track; ++se) {
            const unsigned char* m = vtoc + 0x38 + 4 * tr;
            // With 16 sectors, sector 0 is bit 0 of the word. With 13 the shift grows by 3, so
            // sector 0 is bit 3 and sector 12 is bit 15. Sectors marked in use without an owner
            // are not reported, as the tracks that hold DOS itself have no catalog entry.
            const bool free = ((m[0] << 8 | m[1]) >> (se + 16 - per_track) & 1) != 0;
            if (free && !owner[tr * 16 + se].empty())
                p.push_back(format("track %u sector %u is in use", tr, se) + " (by " +
                            owner[tr * 16 + se] + ") but the VTOC marks it free");
        }
}

// --- every kind: each file read to its end ---------------------------------

void read_everything(const opened_volume& v, const item& dir, const std::string& path,
                     problem_list& p, int depth) {
    // A damaged directory is reported, but the items that could still be listed are read all the
    // same.
    std::vector<item> items;
    bool damaged = false;
    if (!list_items(v, dir, items, damaged) || damaged)
        p.push_back((path.empty() ? std::string("/") : path) + ": the directory is damaged");
    for (const item& it : items) {
        const std::string sub = path.empty() ? it.shown : path + "/" + it.shown;
        if (it.directory) {
            if (depth < 64) read_everything(v, it, sub, p, depth + 1);
            continue;
        }
        // The contents are dropped and only their length is added up, to be held against the size
        // in the entry.
        long long got = 0;
        const bool ok = disk::read_file(*v.vol, it.raw, [&](const unsigned char*, std::size_t n) {
            got += static_cast<long long>(n);
            return true;
        });
        if (!ok)
            p.push_back(sub + ": " + v.vol->why_unreadable(it.raw));
        else if (got != it.size && !v.archive) // a squeezed Binary II entry gives its packed size
            p.push_back(sub + ": reads " + std::to_string(got) + " bytes of the " +
                        std::to_string(it.size) + " its entry says");
    }
}

} // namespace

// False means only that the volume could not be opened, with the reason added to `problems`. True
// says that the checks ran, and the volume is sound only if `problems` is still empty, so callers
// must look at both.
bool check_volume(const std::string& path, std::vector<std::string>& problems) {
    opened_volume v;
    std::string why;
    if (!open_location(path, v, why)) {
        problems.push_back(why);
        return false;
    }
    // A wrapped ShrinkIt archive whose master header fails its CRC opens
    // for what its records hold; the header itself is a problem to name.
    if (const auto* a = dynamic_cast<const disk::archive_volume*>(v.vol.get());
        a && a->tree().master_damaged)
        problems.push_back("the archive's master header is damaged");
    // Archives have no block or sector map to check. For a disk the image is opened again by its
    // path, because these checks need the raw blocks rather than the volume's files.
    if (!v.archive) {
        disk::open_result r;
        if (const std::unique_ptr<disk::image> im = disk::open(path, r)) {
            if (im->checksum_mismatch)
                problems.push_back("the image's checksum does not match its data");
            // A volume cut short reads well as long as its files lie in the
            // part that is left; a change may well need the rest.
            const long long held = im->dev ? im->dev->length / disk::Block_size : 0;
            if (im->fs == disk::file_system::prodos && held < im->total_blocks)
                problems.push_back(format("the image holds %u of the volume's %u blocks",
                                          static_cast<unsigned>(held), im->total_blocks));
            if (im->fs == disk::file_system::prodos)
                prodos_owners(*im, problems).run();
            else
                check_dos33(*im, problems);
        }
    }
    // Done for archives and disks alike, after the structure checks, so that problems with the map
    // come before those of single files.
    read_everything(v, top_item(v), "", problems, 0);
    return true;
}

} // namespace bvdisk
