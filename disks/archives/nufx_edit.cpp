// SPDX-License-Identifier: MIT
// Writing ShrinkIt (NuFX) file archives. An edit reads the records of its
// working copy, and each change works on that list: a new record (a
// filename thread and a data thread, LZW/2 or stored, whichever is
// shorter, with the CRC of its bytes), a record left out, or one whose
// header (name, type, access) is made anew. Records no change touched are
// copied byte for byte; the master header gets the new count, length and
// date. An archive in a Binary II wrapper (.bxy) keeps it, its length set
// to the new archive's. A disk archive, a self-extracting one, or one
// whose headers do not all make sense is not written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/ascii.h"
#include "common/write_all.h"
#include "disks/archives/nufx_records.h"
#include "disks/blank_volumes.h"
#include "disks/codecs/pack.h"
#include "disks/codecs/unpack.h"
#include "disks/edit/working_copy.h"
#include "disks/write.h"

namespace disk {

namespace detail::nufx {

// Fills eight bytes in the order nufx_date reads them, taking the current local time when the year
// is 0. Month and day count from 0 and the weekday from 1 for Sunday: Tuesday 5 March 2024 gives
// year 124, month 2, day 4, weekday 3.
void put_date(unsigned char* p, const date_time& when) {
    std::tm tm{};
    if (when.year == 0) {
        const std::time_t now = std::time(nullptr);
        ::localtime_r(&now, &tm);
    } else {
        tm.tm_year = when.year - 1900;
        tm.tm_mon = when.month - 1;
        tm.tm_mday = when.day;
        tm.tm_hour = when.hour;
        tm.tm_min = when.minute;
        tm.tm_isdst = -1;
        // mktime may shift the fields it is given, as for daylight saving, so it works on a copy
        // and only the weekday is taken from it.
        std::tm copy = tm;
        if (std::mktime(&copy) != -1) tm.tm_wday = copy.tm_wday;
    }
    p[0] = static_cast<unsigned char>(tm.tm_sec);
    p[1] = static_cast<unsigned char>(tm.tm_min);
    p[2] = static_cast<unsigned char>(tm.tm_hour);
    p[3] = static_cast<unsigned char>(tm.tm_year);
    p[4] = static_cast<unsigned char>(tm.tm_mday - 1);
    p[5] = static_cast<unsigned char>(tm.tm_mon);
    p[6] = 0;
    p[7] = static_cast<unsigned char>(tm.tm_wday + 1);
}

} // namespace detail::nufx

namespace {

using namespace detail::nufx;

constexpr long long Binary2_header = 128;
constexpr std::size_t Name_room = 32;        // a filename thread's least room, as ShrinkIt leaves
constexpr unsigned long Unlocked = 0xE3;     // destroy, rename, backup, write, read
constexpr unsigned long Locked = 0x21;       // backup, read
constexpr long long Max_archive = 1LL << 30; // held in memory while it is written
constexpr char Separator = ':';

void put16(unsigned char* p, unsigned long v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
// Low half first, so the bytes are little-endian as dword reads them; bits of `v` above the 32nd
// are dropped.
void put32(unsigned char* p, unsigned long v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

bool same_name(std::string_view a, std::string_view b) {
    return ascii::same_letters(a, b);
}

// The ProDOS storage type a file of `n` bytes has.
unsigned storage_for(std::size_t n) {
    // The limits belong to the smaller type: 512 bytes give 1, 513 give 2, 131072 still give 2 and
    // 131073 give 3.
    return n <= 512 ? 1 : n <= 128 * 1024 ? 2 : 3;
}

// One record of the archive being written: where it lies in the working
// copy (copied as it is), or its bytes made anew.
struct kept_record {
    // Until `made` is set, r.begin, r.end and the thread offsets are places in the working copy.
    // Afterwards they must not be used to find the record there: `bytes` is cut up by
    // r.header_size and the threads' packed lengths instead.
    record r;
    std::vector<std::string> path; // its path's parts as shown
    bool directory = false;
    bool made = false;                // `bytes` holds it whole
    std::vector<unsigned char> bytes; // when made
};

// Type 0x0F alone is not enough: a thread of the data class, of whatever kind, makes the record a
// file.
bool is_directory(const record& r) {
    bool data = false;
    for (const thread_header& th : r.threads)
        data = data || th.cls == Class_data;
    return r.file_type == 0x0F && !data && (r.fs_id == Fs_prodos || r.storage == 0x0D);
}

// A record's bytes: its header with the threads' headers, then the threads'.
std::vector<unsigned char> record_bytes(const std::vector<unsigned char>& head,
                                        const std::vector<std::vector<unsigned char>>& threads) {
    std::vector<unsigned char> out = head;
    // The CRC covers everything from byte 6 to the end of the thread headers, the range
    // read_record checks, so every header field must be final before this call.
    put16(out.data() + 4, unpack::crc16(0, out.data() + 6, out.size() - 6));
    for (const auto& t : threads)
        out.insert(out.end(), t.begin(), t.end());
    return out;
}

// The thread header of a thread of class `cls` and kind `kind`.
void put_thread(unsigned char* t, unsigned cls, unsigned format, unsigned kind, unsigned crc,
                unsigned long eof, unsigned long packed) {
    // The field order is the one read_record takes apart. For a filename thread `eof` is the
    // name's length and `packed` the room it occupies, so the two often differ.
    put16(t, cls);
    put16(t + 2, format);
    put16(t + 4, kind);
    put16(t + 6, crc);
    put32(t + 8, eof);
    put32(t + 12, packed);
}

std::vector<unsigned char> name_thread_bytes(const std::string& name) {
    // Zeros fill the unused room: a 5-byte name takes 32 bytes, a 40-byte name takes 40. The
    // reader stops at the thread's eof, so the zeros do not become part of the name.
    std::vector<unsigned char> b(std::max(Name_room, name.size()), 0);
    std::memcpy(b.data(), name.data(), name.size());
    return b;
}

// An edit changes only `records_`; the working copy stays as begin found it until commit rewrites
// it. What callers see is a view built from the list on demand and dropped by each change. begin
// comes first and must succeed; commit comes last, as it closes the file the records are read
// from.
class nufx_edit final : public edit {
  public:
    write_result begin(const std::string& path);

    const volume& view() const override { return tree_view(); }
    new_file name_for(std::string_view typed, bool directory) const override {
        return prodos_name_for(typed, directory);
    }
    write_result add_file(unsigned dir, const new_file& f,
                          const std::vector<unsigned char>& data) override;
    write_result make_dir(unsigned dir, const new_file& d, unsigned& key) override;
    write_result remove(unsigned dir, const std::string& name) override;
    write_result rename(unsigned dir, const std::string& name, const new_file& to) override;
    write_result set_access(unsigned dir, const std::string& name, bool locked) override;
    write_result commit() override;

  private:
    const archive_volume& tree_view() const;
    write_result path_of(unsigned dir, std::vector<std::string>& out) const;
    write_result find(unsigned dir, const std::string& name, std::vector<std::string>& path,
                      bool& directory) const;
    bool taken(const std::vector<std::string>& path, const kept_record* but = nullptr) const;
    bool load(kept_record& k, std::vector<unsigned char>& head,
              std::vector<std::vector<unsigned char>>& threads) const;
    write_result remake(kept_record& k, const std::vector<std::string>* path, const new_file* type,
                        const unsigned long* access);
    write_result add_record(const std::vector<std::string>& path, const new_file& f,
                            const std::vector<unsigned char>* data);
    bool serialise(std::vector<unsigned char>& out) const;
    void changed() { view_.reset(); }

    working_copy copy_;
    int fd_ = -1; // the working copy, read from
    // Reads through `fd_`, which therefore has to stay open for as long as records not yet made
    // anew may be loaded or copied.
    byte_source src_;
    long long start_ = 0; // of the master header: 0, or past a Binary II header
    // Kept as begin read it: serialise alters the copy in its output, so it can run many times
    // from the same starting point.
    unsigned char master_[Master_size]{};
    std::vector<kept_record> records_;
    // Null means out of date. It is mutable because the const lookups build it when they first
    // need it.
    mutable std::unique_ptr<archive_volume> view_;

  public:
    // commit sets `fd_` to -1 after closing it, so the descriptor is closed here only when an edit
    // is dropped before that.
    ~nufx_edit() override {
        view_.reset();
        if (fd_ >= 0) ::close(fd_);
    }
};

write_result nufx_edit::begin(const std::string& path) {
    struct stat sb;
    if (::stat(path.c_str(), &sb) != 0) return write_result::not_found;
    // The mode bits are looked at as well because access lets root write to a file that has no
    // write permission set.
    if (::access(path.c_str(), W_OK) != 0 || !(sb.st_mode & 0222)) return write_result::read_only;
    const ignore_sigxfsz guard;
    const write_result made = copy_.make(path);
    if (made != write_result::ok) return made;
    // The copy is what the edit reads: the file as it was when the lock was taken.
    fd_ = ::open(copy_.path().c_str(), O_RDONLY | O_CLOEXEC);
    // The size is taken again from the copy, since the original may have changed after the first
    // stat.
    if (fd_ < 0 || ::fstat(fd_, &sb) != 0) return write_result::io_error;
    if (sb.st_size > Max_archive) return write_result::read_only;
    src_ = byte_source{fd_, nullptr, sb.st_size};
    start_ = detail::nufx_start(src_);
    // This test comes before the next one so that a Binary II file with a NuFX mark inside, but no
    // master header that checks, is reported as damaged and not as read-only.
    if (start_ < 0 && detail::nufx_in_binary2(src_)) return write_result::damaged;
    // Finding the header at 128 is not enough, as the scan for self-extracting files could also
    // stop there; a Binary II header must stand at 0 too.
    if (start_ != 0 && !(start_ == Binary2_header && detail::binary2_at(src_, 0)))
        return write_result::read_only; // no archive, or one behind a program
    if (!src_.read(start_, Master_size, master_)) return write_result::damaged;
    const unsigned long count = dword(master_ + 8);
    long long at = start_ + static_cast<long long>(Master_size);
    // Every record the master header counts must be read. serialise writes the archive from this
    // list alone, so a record skipped here would be lost on commit.
    for (unsigned long i = 0; i < count; ++i) {
        kept_record k;
        if (!read_record(src_, at, k.r) || !k.r.header_ok) return write_result::damaged;
        for (const thread_header& th : k.r.threads)
            if (th.cls == Class_data && th.kind == Kind_disk) return write_result::read_only;
        at = k.r.end;
        k.path = split_path(k.r.name, k.r.separator);
        // A name made only of separators has no parts, and such a record could never be reached by
        // path.
        if (k.path.empty()) return write_result::damaged;
        k.directory = is_directory(k.r);
        records_.push_back(std::move(k));
    }
    return write_result::ok;
}

// The archive is serialised and opened from memory like any other, so the view shows what commit
// would write. The reference lasts only until the next change drops the view.
const archive_volume& nufx_edit::tree_view() const {
    if (!view_) {
        std::vector<unsigned char> bytes;
        open_result r = open_result::bad_archive;
        if (serialise(bytes)) view_ = open_archive_memory(std::move(bytes), r);
        // If that fails, an empty volume stands in, so there is always something to refer to.
        if (!view_) view_ = std::make_unique<archive_volume>(-1, std::vector<unsigned char>{}, 0);
    }
    return *view_;
}

// `dir` is an index into the current view's nodes. Callers turn it into a path before they change
// anything, because the change discards that view. The walk goes up the parent links to node 0,
// the root, whose own path is empty.
write_result nufx_edit::path_of(unsigned dir, std::vector<std::string>& out) const {
    const archive& a = tree_view().tree();
    if (dir >= a.nodes.size() || !a.nodes[dir].e.directory) return write_result::not_found;
    out.clear();
    for (unsigned k = dir; k != 0; k = a.nodes[k].parent)
        out.insert(out.begin(), a.nodes[k].e.name);
    return write_result::ok;
}

// Whole parts are compared, so A:B:C starts with A:B but AB:C does not start with A. A path also
// starts with itself.
bool starts_with(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    if (path.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (!same_name(path[i], prefix[i])) return false;
    return true;
}

// On success `path` holds the directory's path with `name` added. The first record at or below
// that path decides.
write_result nufx_edit::find(unsigned dir, const std::string& name, std::vector<std::string>& path,
                             bool& directory) const {
    const write_result r = path_of(dir, path);
    if (r != write_result::ok) return r;
    path.push_back(name);
    for (const kept_record& k : records_)
        if (starts_with(k.path, path)) {
            // A directory need not have a record of its own: with only A:B in the archive, A is
            // found as a directory because that record's path is longer.
            directory = k.path.size() > path.size() || k.directory;
            return write_result::ok;
        }
    return write_result::not_found;
}

// A path also counts as taken when it is merely a directory on the way to some record, so a file A
// cannot be added beside A:B.
bool nufx_edit::taken(const std::vector<std::string>& path, const kept_record* but) const {
    for (const kept_record& k : records_)
        if (&k != but && starts_with(k.path, path)) return true;
    return false;
}

// The header and the threads' bytes of a record, as the archive holds them.
bool nufx_edit::load(kept_record& k, std::vector<unsigned char>& head,
                     std::vector<std::vector<unsigned char>>& threads) const {
    // The threads follow the header back to back, so their packed lengths are enough to find them.
    // Their offsets are not used, because remake leaves those unchanged.
    if (k.made) {
        head.assign(k.bytes.begin(), k.bytes.begin() + static_cast<long>(k.r.header_size));
        long long at = static_cast<long long>(k.r.header_size);
        threads.clear();
        for (const thread_header& th : k.r.threads) {
            threads.emplace_back(k.bytes.begin() + at,
                                 k.bytes.begin() + at + static_cast<long long>(th.packed));
            at += static_cast<long long>(th.packed);
        }
        return true;
    }
    head.resize(k.r.header_size);
    if (!src_.read(k.r.begin, head.size(), head.data())) return false;
    threads.clear();
    for (const thread_header& th : k.r.threads) {
        threads.emplace_back(th.packed);
        if (!src_.read(th.offset, th.packed, threads.back().data())) return false;
    }
    return true;
}

// Makes the record anew with another path, type or access; the threads
// but its name's are kept as they are.
write_result nufx_edit::remake(kept_record& k, const std::vector<std::string>* path,
                               const new_file* type, const unsigned long* access) {
    // The header bytes and the parsed fields in `k.r` are changed together, so that a record can
    // be remade again from its own `bytes`. A null argument leaves that part as it was.
    std::vector<unsigned char> head;
    std::vector<std::vector<unsigned char>> threads;
    if (!load(k, head, threads)) return write_result::io_error;
    if (path) {
        std::string raw;
        // The parts are joined with the record's own separator, not the one used for new records,
        // since the header still names the old one.
        for (const std::string& p : *path)
            raw += (raw.empty() ? "" : std::string(1, k.r.separator)) + p;
        if (k.r.name_thread >= 0) {
            threads[static_cast<std::size_t>(k.r.name_thread)] = name_thread_bytes(raw);
        } else { // the old name inside the record
            // The name lies between the attributes and the thread headers. The thread headers are
            // set aside, the header is cut back to its attributes, whose last two bytes take the
            // new length, and then the name and the thread headers are put back.
            const std::size_t threads_at = head.size() - Thread_size * threads.size();
            std::vector<unsigned char> th(head.begin() + static_cast<long>(threads_at), head.end());
            head.resize(k.r.attrib);
            put16(head.data() + k.r.attrib - 2, raw.size());
            head.insert(head.end(), raw.begin(), raw.end());
            head.insert(head.end(), th.begin(), th.end());
        }
        k.r.raw_name = raw;
        k.r.name = shown_name(raw);
        k.path = *path;
    }
    if (type) {
        put32(head.data() + 22, type->file_type);
        put32(head.data() + 26, type->aux_type);
        k.r.file_type = type->file_type;
        k.r.aux_type = type->aux_type;
    }
    if (access) {
        put32(head.data() + 18, *access);
        k.r.access = *access;
    }
    // The thread headers end the header: their lengths as the threads now are.
    const std::size_t threads_at = head.size() - Thread_size * threads.size();
    // `threads_at` is worked out afresh because an in-record name may have changed the header's
    // length. Only a filename thread can have new bytes: renaming from 40 characters to 5 sets its
    // eof to 5 and its packed length to 32.
    for (std::size_t i = 0; i < threads.size(); ++i) {
        unsigned char* t = head.data() + threads_at + Thread_size * i;
        if (static_cast<int>(i) == k.r.name_thread) {
            put32(t + 8, k.r.raw_name.size());
            put32(t + 12, threads[i].size());
        }
        k.r.threads[i].packed = threads[i].size();
    }
    // load splits `bytes` at this length, so it has to match the header just built.
    k.r.header_size = head.size();
    k.bytes = record_bytes(head, threads);
    k.made = true;
    changed();
    return write_result::ok;
}

// Without `data` the record is a directory: a filename thread alone, type 0x0F and storage type
// 0x0D.
write_result nufx_edit::add_record(const std::vector<std::string>& path, const new_file& f,
                                   const std::vector<unsigned char>* data) {
    std::string raw;
    for (const std::string& p : path)
        raw += (raw.empty() ? "" : std::string(1, Separator)) + p;
    std::vector<std::vector<unsigned char>> threads{name_thread_bytes(raw)};
    unsigned format = 0, crc = 0;
    if (data) {
        // Taken over the bytes before packing and started at 0xFFFF, as nufx_read does when it
        // checks them.
        crc = unpack::crc16(0xFFFF, data->data(), data->size());
        std::vector<unsigned char> packed = pack::lzw2(*data);
        // Packing must save at least one byte. Data that packs to the same length is stored, and
        // so is an empty file, since nothing is shorter than 0 bytes.
        if (packed.size() < data->size()) {
            format = 3;
            threads.push_back(std::move(packed));
        } else {
            threads.push_back(*data);
        }
    }
    const std::size_t attrib = Record_base + 2;
    // The zero fill matters: the last two bytes of the attributes are the in-record name's length,
    // which stays 0 because the name goes in a thread.
    std::vector<unsigned char> head(attrib + Thread_size * threads.size(), 0);
    std::memcpy(head.data(), Record_id, 4);
    put16(head.data() + 6, attrib);
    put16(head.data() + 8, 3); // the version with the threads' CRCs
    put32(head.data() + 10, threads.size());
    put16(head.data() + 14, Fs_prodos);
    put16(head.data() + 16, static_cast<unsigned char>(Separator));
    put32(head.data() + 18, f.locked ? Locked : Unlocked);
    put32(head.data() + 22, data ? f.file_type : 0x0F);
    put32(head.data() + 26, data ? f.aux_type : 0);
    put16(head.data() + 30, data ? storage_for(data->size()) : 0x0D);
    put_date(head.data() + 32, f.created);
    put_date(head.data() + 40, f.modified);
    // An empty date makes put_date write the current time, here as the moment of archiving.
    put_date(head.data() + 48, date_time{});
    put_thread(head.data() + attrib, Class_filename, 0, 0, 0, raw.size(), threads[0].size());
    if (data)
        put_thread(head.data() + attrib + Thread_size, Class_data, format, Kind_data_fork, crc,
                   data->size(), threads[1].size());
    kept_record k;
    k.bytes = record_bytes(head, threads);
    k.made = true;
    // The new bytes are parsed by the same reader as records from a file, which fills in `k.r` and
    // refuses a record that would not read back. The offsets it sets are relative to `k.bytes`.
    const byte_source src{-1, &k.bytes, static_cast<long long>(k.bytes.size())};
    if (!read_record(src, 0, k.r)) return write_result::io_error;
    k.path = path;
    k.directory = !data;
    records_.push_back(std::move(k));
    changed();
    return write_result::ok;
}

// A separator inside a name would split it into two parts when the archive is read again.
bool valid_part(const std::string& name) {
    return !name.empty() && name.size() <= 255 && name.find(Separator) == std::string::npos &&
           name.find('/') == std::string::npos;
}

write_result nufx_edit::add_file(unsigned dir, const new_file& f,
                                 const std::vector<unsigned char>& data) {
    std::vector<std::string> path;
    const write_result r = path_of(dir, path);
    if (r != write_result::ok) return r;
    if (!valid_part(f.name)) return write_result::bad_name;
    if (data.size() > static_cast<std::size_t>(Max_member_bytes)) return write_result::full;
    path.push_back(f.name);
    if (taken(path)) return write_result::exists;
    return add_record(path, f, &data);
}

write_result nufx_edit::make_dir(unsigned dir, const new_file& d, unsigned& key) {
    std::vector<std::string> path;
    write_result r = path_of(dir, path);
    if (r != write_result::ok) return r;
    if (!valid_part(d.name)) return write_result::bad_name;
    path.push_back(d.name);
    if (taken(path)) return write_result::exists;
    if ((r = add_record(path, d, nullptr)) != write_result::ok) return r;
    // The new directory gets its number only when the view is rebuilt, which happens here because
    // add_record dropped the old one.
    const archive& a = tree_view().tree();
    const auto it = a.dirs.find({dir, d.name});
    if (it == a.dirs.end()) return write_result::io_error;
    key = it->second;
    return write_result::ok;
}

write_result nufx_edit::remove(unsigned dir, const std::string& name) {
    std::vector<std::string> path;
    bool directory = false;
    const write_result r = find(dir, name, path, directory);
    if (r != write_result::ok) return r;
    // All matches are checked before any is erased, so a refusal leaves the list untouched. Once
    // no longer path is found, the erase can only take records at exactly this path.
    for (const kept_record& k : records_)
        if (starts_with(k.path, path)) {
            if (k.path.size() > path.size()) return write_result::not_empty;
            if ((k.r.access & 0x80) == 0) return write_result::read_only; // not to be destroyed
        }
    std::erase_if(records_, [&](const kept_record& k) { return starts_with(k.path, path); });
    changed();
    return write_result::ok;
}

write_result nufx_edit::rename(unsigned dir, const std::string& name, const new_file& to) {
    std::vector<std::string> path;
    bool directory = false;
    write_result r = find(dir, name, path, directory);
    if (r != write_result::ok) return r;
    if (!valid_part(to.name)) return write_result::bad_name;
    std::vector<std::string> target = path;
    target.back() = to.name;
    // A new name that same_name holds equal to the old one skips the test, as the item would
    // otherwise be found to be in its own way.
    if (!same_name(name, to.name) && taken(target)) return write_result::exists;
    for (kept_record& k : records_) {
        if (!starts_with(k.path, path)) continue;
        // The rename bit counts only on the item's own record; records below a renamed directory
        // are moved whatever their access.
        if ((k.r.access & 0x40) == 0 && k.path.size() == path.size())
            return write_result::read_only;
        std::vector<std::string> moved = k.path;
        // One part changes and the rest stays: renaming A:B to C turns A:B:X into A:C:X.
        moved[path.size() - 1] = to.name;
        // Type and aux type come from `to` only for a file; a directory's record and those below
        // it keep theirs.
        const bool own = k.path.size() == path.size() && !directory;
        if ((r = remake(k, &moved, own ? &to : nullptr, nullptr)) != write_result::ok) return r;
    }
    return write_result::ok;
}

write_result nufx_edit::set_access(unsigned dir, const std::string& name, bool locked) {
    std::vector<std::string> path;
    bool directory = false;
    write_result r = find(dir, name, path, directory);
    if (r != write_result::ok) return r;
    // The whole access word is replaced. 0x21 lacks the bits 0x80, 0x40 and 0x02, so a locked item
    // is refused by remove and rename and shown as locked; 0xE3 has all three.
    const unsigned long access = locked ? Locked : Unlocked;
    for (kept_record& k : records_)
        if (k.path.size() == path.size() && starts_with(k.path, path))
            if ((r = remake(k, nullptr, nullptr, &access)) != write_result::ok) return r;
    return write_result::ok;
}

bool nufx_edit::serialise(std::vector<unsigned char>& out) const {
    out.clear();
    if (start_ > 0) {
        out.resize(static_cast<std::size_t>(start_));
        if (!src_.read(0, out.size(), out.data())) return false;
    }
    const std::size_t master_at = out.size();
    out.insert(out.end(), master_, master_ + Master_size);
    for (const kept_record& k : records_) {
        if (k.made) {
            out.insert(out.end(), k.bytes.begin(), k.bytes.end());
            continue;
        }
        // The bytes from begin to end take in the header and all the threads, so they are copied
        // without being interpreted.
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(k.r.end - k.r.begin));
        if (!src_.read(k.r.begin, out.size() - at, out.data() + at)) return false;
    }
    // This pointer is taken only after the last record is in, as growing `out` may move its bytes.
    // The count and length are known only now too.
    unsigned char* m = out.data() + master_at;
    put32(m + 8, records_.size());
    if (m[15] == 0 && m[16] == 0 && m[17] == 0) put_date(m + 12, date_time{}); // never dated
    put_date(m + 20, date_time{});
    if (m[28] < 2) put16(m + 28, 2); // the version that holds the length
    put32(m + 38, out.size() - master_at);
    // Last of the master header's fields, because it covers every byte from 8 on.
    put16(m + 6, unpack::crc16(0, m + 8, Master_size - 8));
    if (start_ > 0) { // the Binary II wrapper: the archive's length, and its blocks
        // Taken before the padding below, so it counts the archive alone. With 1000 bytes,
        // `blocks` is (1000 + 511) / 512 = 2, and the 1128 bytes of the whole file are padded to
        // 1152.
        const std::size_t n = out.size() - static_cast<std::size_t>(start_);
        out[20] = static_cast<unsigned char>(n);
        out[21] = static_cast<unsigned char>(n >> 8);
        out[22] = static_cast<unsigned char>(n >> 16);
        // The top byte goes to 116, apart from the rest, where binary2_open looks for it.
        out[116] = static_cast<unsigned char>(n >> 24);
        const std::size_t blocks = (n + 511) / 512;
        out[8] = static_cast<unsigned char>(blocks);
        out[9] = static_cast<unsigned char>(blocks >> 8);
        out[114] = static_cast<unsigned char>(blocks >> 16);
        out[115] = static_cast<unsigned char>(blocks >> 24);
        out.resize((out.size() + Binary2_header - 1) / Binary2_header * Binary2_header, 0);
    }
    return true;
}

write_result nufx_edit::commit() {
    const ignore_sigxfsz guard;
    std::vector<unsigned char> bytes;
    // The whole archive has to be in memory before the copy is opened with O_TRUNC, because the
    // untouched records are read from that same file.
    if (!serialise(bytes)) return write_result::io_error;
    view_.reset();
    ::close(fd_);
    fd_ = -1;
    const int out = ::open(copy_.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) return write_result::io_error;
    // The bytes are flushed to disk before put_in_place, so the original is not given up for data
    // that has yet to be written out.
    const bool ok = io::write_all(out, bytes.data(), bytes.size()) && ::fsync(out) == 0;
    // close stands first in the test so that the descriptor is released even when writing failed.
    if (::close(out) != 0 || !ok) return write_result::io_error;
    return copy_.put_in_place();
}

} // namespace

write_result begin_nufx_edit(const std::string& path, std::unique_ptr<edit>& out) {
    auto ed = std::make_unique<nufx_edit>();
    const write_result r = ed->begin(path);
    // `out` is set only on success; otherwise the edit is destroyed here and closes what it had
    // opened.
    if (r == write_result::ok) out = std::move(ed);
    return r;
}

write_result create_nufx(const std::string& path) {
    const std::vector<unsigned char> m = blank_nufx();
    // O_EXCL makes the check for an existing file and the creation a single step, so a file that
    // appears in between is not overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? write_result::exists : write_result::io_error;
    const bool ok = io::write_all(fd, m.data(), m.size()) && ::fsync(fd) == 0;
    // A file that could not be written in full is removed, so a failed call leaves no partial
    // archive that would make the next try answer `exists`.
    if (::close(fd) != 0 || !ok) {
        ::unlink(path.c_str());
        return write_result::io_error;
    }
    return write_result::ok;
}

} // namespace disk
