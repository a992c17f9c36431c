// Writing into ProDOS volumes: a working copy of the image file, the volume
// bit map, directory entries (a full sub-directory grows by a block; the
// volume directory cannot), files stored as seedling, sapling or tree with
// every block written (never sparse), and the flush and rename that put the
// copy in the original's place.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/ascii.h"
#include "platform/core/disk_containers.h"
#include "platform/core/disk_write.h"
#include "platform/core/image_working_copy.h"

namespace disk {

namespace {

constexpr unsigned Entry_length = 0x27;
constexpr unsigned Entries_per_block = 0x0D;
constexpr unsigned Volume_key = 2;
constexpr unsigned char Access_all = 0xE3; // destroy, rename, backup, write, read
constexpr unsigned long Max_eof = 0xFFFFFF;

using block_buf = std::array<unsigned char, Block_size>;

void put_word(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put_triple(unsigned char* p, unsigned long v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
}

void put_index(unsigned char* index, unsigned i, unsigned block) {
    index[i] = static_cast<unsigned char>(block);
    index[256 + i] = static_cast<unsigned char>(block >> 8);
}

// Now as a ProDOS date and time (years 2000-2039 as 0-39).
void put_now(unsigned char* p) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    const unsigned year = static_cast<unsigned>(tm.tm_year % 100);
    put_word(p, year << 9 | static_cast<unsigned>(tm.tm_mon + 1) << 5 |
                    static_cast<unsigned>(tm.tm_mday));
    p[2] = static_cast<unsigned char>(tm.tm_min);
    p[3] = static_cast<unsigned char>(tm.tm_hour);
}

void put_name(unsigned char* entry, unsigned storage, const std::string& name) {
    entry[0] = static_cast<unsigned char>(storage << 4 | name.size());
    std::memset(entry + 1, 0, 15);
    std::memcpy(entry + 1, name.data(), name.size());
}

bool same_name(const unsigned char* entry, const std::string& name) {
    const unsigned len = entry[0] & 0x0F;
    if (len != name.size()) return false;
    for (unsigned i = 0; i < len; ++i) {
        if (ascii::upper(static_cast<char>(entry[1 + i])) != name[i]) return false;
    }
    return true;
}

} // namespace

// The ProDOS name and file type a DOS name typed as `typed` stands for: the
// AppleWorks and text extensions give the type, anything else is BIN with
// the extension kept in the name.
new_entry prodos_name_for(std::string_view typed, bool directory) {
    const std::size_t dot = typed.find('.');
    const std::string_view stem = typed.substr(0, dot);
    const std::string ext =
        dot == std::string_view::npos ? std::string{} : ascii::upper(typed.substr(dot + 1));
    new_entry e;
    std::string_view kept = typed; // what the ProDOS name is made of
    if (!directory) {
        constexpr std::pair<const char*, unsigned char> types[] = {
            {"AWP", 0x1A}, {"ADB", 0x19}, {"ASP", 0x1B}, {"GWP", 0x04}};
        for (auto [x, t] : types)
            if (ext == x) {
                e.file_type = t;
                kept = stem;
            }
    } else {
        e.file_type = 0x0F;
    }
    // Letters, digits and periods; anything else a period; a letter first.
    std::string name;
    std::string source; // the typed character behind each position, for the case flags
    if (kept.empty() || !ascii::is_letter(kept[0])) {
        name += 'A';
        source += 'A';
    }
    for (char c : kept) {
        const bool keep = ascii::is_letter(c) || (c >= '0' && c <= '9') || c == '.';
        name += keep ? ascii::upper(c) : '.';
        source += c;
    }
    name.resize(std::min<std::size_t>(name.size(), 15));
    e.name = name;
    // AppleWorks keeps the name's lower-case letters (and its blanks, which
    // are periods in the ProDOS name) as flags in the aux type, read as
    // stored: bit 7 of the low byte is the first character, bit 0 of it
    // the eighth, bit 7 of the high byte the ninth.
    if (e.file_type == 0x1A || e.file_type == 0x19 || e.file_type == 0x1B)
        for (std::size_t i = 0; i < name.size(); ++i)
            if (ascii::is_lower(source[i]) || source[i] == ' ')
                e.aux_type = static_cast<unsigned short>(e.aux_type |
                                                         (i < 8 ? 0x80 >> i : 0x8000 >> (i - 8)));
    return e;
}

struct prodos_edit::slot {
    unsigned block = 0;
    unsigned index = 0; // entry number in the block, from 0
    block_buf buf{};
    unsigned char* entry() { return buf.data() + 4 + index * Entry_length; }
};

bool valid_prodos_name(const std::string& name) {
    if (name.empty() || name.size() > 15 || name[0] < 'A' || name[0] > 'Z') return false;
    for (char c : name)
        if (!(ascii::is_upper(c) || (c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

prodos_edit::prodos_edit() : copy_(std::make_unique<working_copy>()) {}

prodos_edit::~prodos_edit() {
    im_.reset(); // closed before the copy goes
}

write_result prodos_edit::begin(const std::string& path) {
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real)) return write_result::not_found;
    path_ = real;
    open_result r;
    auto original = open(path_, r);
    if (!original) return write_result::damaged;
    if (original->fs != file_system::prodos || original->gzipped || original->locked)
        return write_result::read_only;
    struct stat sb;
    if (::stat(path_.c_str(), &sb) != 0) return write_result::io_error;
    if (::access(path_.c_str(), W_OK) != 0 || !(sb.st_mode & 0222)) return write_result::read_only;

    const ignore_sigxfsz guard;
    const write_result made = copy_->make(path_);
    if (made != write_result::ok) return made;
    // The copy opened for writing; the original never is.
    im_ = open(copy_->path(), r, true);
    if (!im_) return write_result::io_error;
    const write_result loaded = load_bitmap();
    return loaded == write_result::ok ? mark_used() : loaded;
}

write_result prodos_edit::mark_used() {
    const unsigned total = im_->total_blocks;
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
        if (!read_block(*im_, key, top.data())) return false;
        for (unsigned i = 0; i < (storage == 2 ? 256u : 128u); ++i) {
            const unsigned p = top[i] | top[256 + i] << 8;
            if (p == 0) continue;
            if (!mark(p)) return false;
            if (storage == 2) continue;
            if (!read_block(*im_, p, index.data())) return false;
            for (unsigned j = 0; j < 256; ++j) {
                const unsigned q = index[j] | index[256 + j] << 8;
                if (q != 0 && !mark(q)) return false;
            }
        }
        return true;
    };
    mark(0);
    mark(1);
    for (unsigned i = 0; i < bitmap_.size() / Block_size; ++i)
        if (!mark(im_->bitmap_block + i)) return write_result::damaged;
    std::vector<unsigned> dirs{Volume_key};
    while (!dirs.empty()) {
        const unsigned key = dirs.back();
        dirs.pop_back();
        for (unsigned block = key, n = 0; block != 0; ++n) {
            if (!mark(block) || !read_block(*im_, block, b.data())) return write_result::damaged;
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
                    ok = mark(k) && read_block(*im_, k, ext.data()) &&
                         fork(ext[0] & 0x0F, detail::word(ext.data() + 1)) &&
                         fork(ext[0x100] & 0x0F, detail::word(ext.data() + 0x101));
                } else {
                    ok = fork(storage, k); // a Pascal area (4) or worse: not written
                }
                if (!ok) return write_result::damaged;
            }
            block = detail::word(b.data() + 2);
        }
    }
    return write_result::ok;
}

write_result prodos_edit::load_bitmap() {
    const image& im = *im_;
    const unsigned count = (im.total_blocks + 4095) / 4096;
    bitmap_.assign(static_cast<std::size_t>(count) * Block_size, 0);
    if (im.bitmap_block < 3 || im.bitmap_block + count > im.total_blocks)
        return write_result::damaged;
    for (unsigned i = 0; i < count; ++i)
        if (!read_block(im, im.bitmap_block + i, bitmap_.data() + i * Block_size))
            return write_result::damaged;
    return write_result::ok;
}

write_result prodos_edit::save_bitmap() {
    // A block in use is marked so, whatever the bit map said before.
    for (unsigned b = 0; b < im_->total_blocks; ++b)
        if (used_[b])
            bitmap_[b / 8] = static_cast<unsigned char>(bitmap_[b / 8] & ~(0x80 >> (b % 8)));
    const unsigned count = static_cast<unsigned>(bitmap_.size() / Block_size);
    for (unsigned i = 0; i < count; ++i)
        if (!write_block(*im_, im_->bitmap_block + i, bitmap_.data() + i * Block_size))
            return write_result::io_error;
    return write_result::ok;
}

unsigned prodos_edit::free_blocks() const {
    unsigned n = 0;
    for (unsigned b = 0; b < im_->total_blocks; ++b)
        n += ((bitmap_[b / 8] >> (7 - b % 8)) & 1) && !used_[b];
    return n;
}

bool prodos_edit::allocate(unsigned& block) {
    for (unsigned b = 0; b < im_->total_blocks; ++b) {
        unsigned char& byte = bitmap_[b / 8];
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

void prodos_edit::release(unsigned block) {
    if (block >= im_->total_blocks) return;
    bitmap_[block / 8] = static_cast<unsigned char>(bitmap_[block / 8] | 0x80 >> (block % 8));
    used_[block] = false;
}

write_result prodos_edit::find(unsigned dir, const std::string& name, slot& s) {
    std::vector<bool> seen(im_->total_blocks);
    for (unsigned block = dir, n = 0; block != 0; ++n) {
        if (block >= im_->total_blocks || seen[block] || !read_block(*im_, block, s.buf.data()))
            return write_result::damaged;
        seen[block] = true;
        s.block = block;
        for (s.index = n == 0 ? 1 : 0; s.index < Entries_per_block; ++s.index)
            if ((s.entry()[0] >> 4) != 0 && same_name(s.entry(), name)) return write_result::ok;
        block = detail::word(s.buf.data() + 2);
    }
    return write_result::not_found;
}

write_result prodos_edit::free_slot(unsigned dir, slot& s) {
    std::vector<bool> seen(im_->total_blocks);
    unsigned last = 0;
    for (unsigned block = dir, n = 0; block != 0; ++n) {
        if (block >= im_->total_blocks || seen[block] || !read_block(*im_, block, s.buf.data()))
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
    if (!read_block(*im_, dir, key.data())) return write_result::damaged;
    const unsigned parent_block = detail::word(key.data() + 4 + 0x23);
    const unsigned parent_entry = key[4 + 0x25];
    if (parent_entry < 1 || parent_entry > Entries_per_block ||
        !read_block(*im_, parent_block, parent.data()))
        return write_result::damaged;
    unsigned char* pe = parent.data() + 4 + (parent_entry - 1) * Entry_length;
    if ((pe[0] >> 4) != 0xD || detail::word(pe + 0x11) != dir) return write_result::damaged;
    unsigned fresh = 0;
    if (!allocate(fresh)) return write_result::full;
    block_buf tail{};
    if (!read_block(*im_, last, tail.data())) return write_result::damaged;
    put_word(tail.data() + 2, fresh);
    block_buf added{};
    put_word(added.data(), last);
    put_word(pe + 0x13, detail::word(pe + 0x13) + 1);
    put_triple(pe + 0x15, detail::triple(pe + 0x15) + Block_size);
    if (!write_block(*im_, last, tail.data()) || !write_block(*im_, fresh, added.data()) ||
        !write_block(*im_, parent_block, parent.data()))
        return write_result::io_error;
    s.block = fresh;
    s.index = 0;
    s.buf = added;
    return write_result::ok;
}

write_result prodos_edit::adjust_count(unsigned dir, int by) {
    block_buf key{};
    if (!read_block(*im_, dir, key.data())) return write_result::damaged;
    const int count = static_cast<int>(detail::word(key.data() + 4 + 0x21)) + by;
    put_word(key.data() + 4 + 0x21, static_cast<unsigned>(count < 0 ? 0 : count));
    return write_block(*im_, dir, key.data()) ? write_result::ok : write_result::io_error;
}

write_result prodos_edit::add_file(unsigned dir, const new_entry& e,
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
    const unsigned storage = n <= Block_size ? 1 : data_blocks <= 256 ? 2 : 3;
    const unsigned indexes = storage == 3 ? (data_blocks + 255) / 256 : storage == 2 ? 1 : 0;
    const unsigned needed = data_blocks + indexes + (storage == 3 ? 1 : 0);
    if (free_blocks() < needed) return write_result::full;

    std::vector<unsigned> blocks(data_blocks);
    block_buf b{};
    for (unsigned i = 0; i < data_blocks; ++i) {
        allocate(blocks[i]);
        b.fill(0);
        const std::size_t from = static_cast<std::size_t>(i) * Block_size;
        if (from < n)
            std::memcpy(b.data(), data.data() + from, std::min<std::size_t>(Block_size, n - from));
        if (!write_block(*im_, blocks[i], b.data())) return write_result::io_error;
    }
    unsigned key = blocks[0];
    if (storage >= 2) {
        block_buf master{};
        for (unsigned x = 0; x < indexes; ++x) {
            block_buf index{};
            for (unsigned i = 0; i < 256 && x * 256 + i < data_blocks; ++i)
                put_index(index.data(), i, blocks[x * 256 + i]);
            unsigned at = 0;
            allocate(at);
            if (!write_block(*im_, at, index.data())) return write_result::io_error;
            if (storage == 2) key = at;
            put_index(master.data(), x, at);
        }
        if (storage == 3) {
            allocate(key);
            if (!write_block(*im_, key, master.data())) return write_result::io_error;
        }
    }

    if (!read_block(*im_, s.block, s.buf.data())) return write_result::io_error;
    unsigned char* p = s.entry();
    std::memset(p, 0, Entry_length);
    put_name(p, storage, e.name);
    p[0x10] = e.file_type;
    put_word(p + 0x11, key);
    put_word(p + 0x13, needed);
    put_triple(p + 0x15, n);
    put_now(p + 0x18);
    p[0x1E] = Access_all;
    put_word(p + 0x1F, e.aux_type);
    put_now(p + 0x21);
    put_word(p + 0x25, dir);
    if (!write_block(*im_, s.block, s.buf.data())) return write_result::io_error;
    return adjust_count(dir, 1);
}

write_result prodos_edit::make_dir(unsigned dir, const std::string& name, unsigned& key) {
    if (!valid_prodos_name(name)) return write_result::bad_name;
    slot s;
    write_result r = find(dir, name, s);
    if (r == write_result::ok) return write_result::exists;
    if (r != write_result::not_found) return r;
    if ((r = free_slot(dir, s)) != write_result::ok) return r;
    if (!allocate(key)) return write_result::full;

    block_buf head{};
    unsigned char* h = head.data() + 4;
    put_name(h, 0xE, name);
    h[0x10] = 0x75; // as ProDOS itself writes it
    put_now(h + 0x18);
    h[0x1E] = Access_all;
    h[0x1F] = Entry_length;
    h[0x20] = Entries_per_block;
    put_word(h + 0x23, s.block);
    h[0x25] = static_cast<unsigned char>(s.index + 1);
    h[0x26] = Entry_length;
    if (!write_block(*im_, key, head.data())) return write_result::io_error;

    if (!read_block(*im_, s.block, s.buf.data())) return write_result::io_error;
    unsigned char* p = s.entry();
    std::memset(p, 0, Entry_length);
    put_name(p, 0xD, name);
    p[0x10] = 0x0F;
    put_word(p + 0x11, key);
    put_word(p + 0x13, 1);
    put_triple(p + 0x15, Block_size);
    put_now(p + 0x18);
    p[0x1E] = Access_all;
    put_now(p + 0x21);
    put_word(p + 0x25, dir);
    if (!write_block(*im_, s.block, s.buf.data())) return write_result::io_error;
    return adjust_count(dir, 1);
}

write_result prodos_edit::free_file_blocks(const unsigned char* entry) {
    const unsigned total = im_->total_blocks;
    auto fork = [&](unsigned storage, unsigned key) {
        if (key == 0 || key >= total) return false;
        if (storage == 1) {
            release(key);
            return true;
        }
        if (storage != 2 && storage != 3) return false;
        block_buf top{};
        if (!read_block(*im_, key, top.data())) return false;
        for (unsigned i = 0; i < (storage == 2 ? 256u : 128u); ++i) {
            const unsigned p = top[i] | top[256 + i] << 8;
            if (p == 0) continue;
            if (p >= total) return false;
            if (storage == 3) {
                block_buf index{};
                if (!read_block(*im_, p, index.data())) return false;
                for (unsigned j = 0; j < 256; ++j) {
                    const unsigned q = index[j] | index[256 + j] << 8;
                    if (q >= total) return false;
                    if (q != 0) release(q);
                }
            }
            release(p);
        }
        release(key);
        return true;
    };
    const unsigned storage = entry[0] >> 4, key = detail::word(entry + 0x11);
    bool ok;
    if (storage == 5) {
        block_buf ext{};
        ok = key != 0 && key < total && read_block(*im_, key, ext.data()) &&
             fork(ext[0] & 0x0F, detail::word(ext.data() + 1)) &&
             fork(ext[0x100] & 0x0F, detail::word(ext.data() + 0x101));
        if (ok) release(key);
    } else {
        ok = fork(storage, key);
    }
    return ok ? write_result::ok : write_result::damaged;
}

write_result prodos_edit::remove(unsigned dir, const std::string& name) {
    slot s;
    write_result r = find(dir, name, s);
    if (r != write_result::ok) return r;
    unsigned char* p = s.entry();
    if (!(p[0x1E] & 0x80)) return write_result::read_only; // destroy not enabled
    if ((p[0] >> 4) == 0xD) {
        std::vector<unsigned> chain;
        std::vector<bool> seen(im_->total_blocks);
        block_buf b{};
        for (unsigned block = detail::word(p + 0x11), n = 0; block != 0; ++n) {
            if (block >= im_->total_blocks || seen[block] || !read_block(*im_, block, b.data()))
                return write_result::damaged;
            seen[block] = true;
            chain.push_back(block);
            for (unsigned i = n == 0 ? 1 : 0; i < Entries_per_block; ++i)
                if ((b[4 + i * Entry_length] >> 4) != 0) return write_result::not_empty;
            block = detail::word(b.data() + 2);
        }
        for (unsigned block : chain)
            release(block);
    } else if ((r = free_file_blocks(p)) != write_result::ok) {
        return r;
    }
    p[0] = 0;
    if (!write_block(*im_, s.block, s.buf.data())) return write_result::io_error;
    return adjust_count(dir, -1);
}

write_result prodos_edit::rename(unsigned dir, const std::string& name, const new_entry& to) {
    if (!valid_prodos_name(to.name)) return write_result::bad_name;
    slot s, other;
    write_result r = find(dir, name, s);
    if (r != write_result::ok) return r;
    if (!(s.entry()[0x1E] & 0x40)) return write_result::read_only; // rename not enabled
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
        if (key >= im_->total_blocks || !read_block(*im_, key, head.data()) ||
            (head[4] >> 4) != 0xE)
            return write_result::damaged;
        put_name(head.data() + 4, 0xE, to.name);
        if (!write_block(*im_, key, head.data())) return write_result::io_error;
    } else {
        p[0x10] = to.file_type;
        put_word(p + 0x1F, to.aux_type);
    }
    return write_block(*im_, s.block, s.buf.data()) ? write_result::ok : write_result::io_error;
}

write_result prodos_edit::commit() {
    if (!im_) return write_result::io_error;
    const ignore_sigxfsz guard;
    if (save_bitmap() != write_result::ok) return write_result::io_error;
    if (im_->diskcopy && !detail::seal_diskcopy(*im_)) return write_result::io_error;
    if (::fsync(im_->fd) != 0) return write_result::io_error;
    im_.reset();
    return copy_->put_in_place();
}

write_result format_prodos(const std::string& path, unsigned blocks, const std::string& name) {
    if (blocks < 16 || blocks > 65535) return write_result::full;
    if (!valid_prodos_name(name)) return write_result::bad_name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? write_result::exists : write_result::io_error;
    const unsigned bitmap_blocks = (blocks + 4095) / 4096;
    const unsigned first_free = 6 + bitmap_blocks;
    bool ok = ::ftruncate(fd, static_cast<off_t>(blocks) * Block_size) == 0;
    auto put = [&](unsigned block, const unsigned char* b) {
        ok =
            ok && ::pwrite(fd, b, Block_size, static_cast<off_t>(block) * Block_size) == Block_size;
    };
    for (unsigned d = 2; d <= 5; ++d) {
        block_buf b{};
        put_word(b.data(), d == 2 ? 0 : d - 1);
        put_word(b.data() + 2, d == 5 ? 0 : d + 1);
        if (d == 2) {
            unsigned char* h = b.data() + 4;
            put_name(h, 0xF, name);
            put_now(h + 0x18);
            h[0x1E] = 0xC3;
            h[0x1F] = Entry_length;
            h[0x20] = Entries_per_block;
            put_word(h + 0x23, 6);
            put_word(h + 0x25, blocks);
        }
        put(d, b.data());
    }
    for (unsigned i = 0; i < bitmap_blocks; ++i) {
        block_buf b{};
        for (unsigned bit = 0; bit < 4096; ++bit) {
            const unsigned block = i * 4096 + bit;
            if (block >= first_free && block < blocks)
                b[bit / 8] = static_cast<unsigned char>(b[bit / 8] | 0x80 >> (bit % 8));
        }
        put(6 + i, b.data());
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
    return ok ? write_result::ok : write_result::io_error;
}

} // namespace disk
