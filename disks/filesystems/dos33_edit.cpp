// SPDX-License-Identifier: MIT
// Editing DOS 3.3 volumes in image files: catalog entries added (in the
// first deleted or never used entry), deleted (the track kept in the
// name's last byte, as DOS does), renamed, locked and unlocked, and files
// stored through track/sector lists, a text file's sectors of zeros left
// as holes. Sectors come from the VTOC's bit map (dos33_vtoc.cpp); a
// volume whose catalog or lists make no sense is never written.
#include "disks/filesystems/dos33_edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/write_all.h"
#include "disks/edit/working_copy.h"

namespace disk {

using namespace dos33;

namespace {

constexpr unsigned Max_binary = 0xFFFF; // the length word of a B, A or I file

// The DOS type byte a ProDOS type is stored as; false for one DOS 3.3
// keeps no file of.
bool dos_type_for(unsigned char file_type, unsigned char& dos_type) {
    constexpr unsigned char kinds[] = {Type_text, Type_integer, Type_applesoft, Type_binary};
    for (unsigned char k : kinds)
        if (prodos_type_of(k) == file_type) {
            dos_type = k;
            return true;
        }
    return false;
}

bool valid_name(const std::string& name) {
    if (name.empty() || name.size() > Name_bytes || name.back() == ' ') return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == ',') return false;
    }
    return true;
}

// The bytes the file's sectors hold: high-bit text, or the data after the
// header DOS keeps in front of a binary file or program. `refused` for
// data such a file cannot give back as it was: text with bit 7 set or
// ending in zeros (DOS text is high-bit ASCII that ends at its first zero
// byte, so neither would read back), a binary file over 64K.
write_result contents_of(unsigned char dos_type, unsigned short aux,
                         const std::vector<unsigned char>& data, std::vector<unsigned char>& out) {
    out.clear();
    if (dos_type == Type_text) {
        if (!data.empty() && data.back() == 0) return write_result::refused;
        out.reserve(data.size());
        for (unsigned char c : data) {
            if (c & 0x80) return write_result::refused;
            out.push_back(c == 0 ? 0 : c | 0x80);
        }
        return write_result::ok;
    }
    if (data.size() > Max_binary) return write_result::refused;
    const auto n = static_cast<unsigned>(data.size());
    if (dos_type == Type_binary) {
        out.push_back(static_cast<unsigned char>(aux));
        out.push_back(static_cast<unsigned char>(aux >> 8));
    }
    out.push_back(static_cast<unsigned char>(n));
    out.push_back(static_cast<unsigned char>(n >> 8));
    out.insert(out.end(), data.begin(), data.end());
    return write_result::ok;
}

// The bytes of `in` gzipped, as one member.
bool gzip_all(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return false;
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

bool read_whole(const std::string& path, std::vector<unsigned char>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat sb;
    bool ok = ::fstat(fd, &sb) == 0 && sb.st_size <= Max_image_bytes;
    if (ok) out.resize(static_cast<std::size_t>(sb.st_size));
    for (std::size_t done = 0; ok && done < out.size();) {
        const ssize_t r = ::pread(fd, out.data() + done, out.size() - done, done);
        if (r < 0 && errno == EINTR) continue;
        ok = r > 0;
        if (ok) done += static_cast<std::size_t>(r);
    }
    ::close(fd);
    return ok;
}

} // namespace

bool dos33_holds(const new_file& f) {
    unsigned char dos_type = 0;
    return dos_type_for(f.file_type, dos_type);
}

dos33_edit::dos33_edit() : copy_(std::make_unique<working_copy>()) {}

dos33_edit::~dos33_edit() {
    view_.reset(); // closed before the copy goes
    im_.reset();
}

write_result dos33_edit::begin(const std::string& path) {
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real)) return write_result::not_found;
    path_ = real;
    struct stat sb;
    if (::stat(path_.c_str(), &sb) != 0) return write_result::io_error;
    if (::access(path_.c_str(), W_OK) != 0 || !(sb.st_mode & 0222)) return write_result::read_only;

    const ignore_sigxfsz guard;
    const write_result made = copy_->make(path_);
    if (made != write_result::ok) return made;
    // The copy's volume, held in memory: the original is never opened for writing.
    std::vector<unsigned char> bytes;
    if (!read_whole(copy_->path(), bytes)) return write_result::io_error;
    open_result r;
    std::unique_ptr<image> im = open_memory(std::move(bytes), r);
    if (!im) return write_result::damaged;
    if (im->fs != file_system::dos33) return write_result::damaged;
    if (im->locked || im->track_image || im->diskcopy) return write_result::read_only;
    im->writable = true;
    im_ = std::move(im);
    image* held = im_.get();
    disk_.read = [held](unsigned t, unsigned s, unsigned char* out) {
        return read_sector(*held, t, s, out);
    };
    disk_.write = [held](unsigned t, unsigned s, const unsigned char* in) {
        return write_sector(*held, t, s, in);
    };
    view_ = block_volume(im_);
    return map_.load(disk_) ? write_result::ok : write_result::damaged;
}

write_result dos33_edit::find(unsigned dir, const std::string& name, slot& s) {
    if (dir != 0) return write_result::not_found;
    return find_entry(disk_, name, s);
}

write_result dos33_edit::add_file(unsigned dir, const new_file& f,
                                  const std::vector<unsigned char>& data) {
    if (dir != 0) return write_result::not_found;
    unsigned char dos_type = 0;
    if (!dos_type_for(f.file_type, dos_type)) return write_result::refused;
    if (!valid_name(f.name)) return write_result::bad_name;
    slot s;
    write_result r = find_entry(disk_, f.name, s, true);
    if (r == write_result::ok) return write_result::exists;
    if (r != write_result::not_found) return r;
    std::vector<unsigned char> bytes;
    if ((r = contents_of(dos_type, f.aux_type, data, bytes)) != write_result::ok) return r;

    // The file's sectors in order; a text file's sectors of zeros are
    // holes, read back as zeros.
    const std::size_t positions = (bytes.size() + Sector_size - 1) / Sector_size;
    std::vector<bool> written(positions, true);
    unsigned data_sectors = 0;
    for (std::size_t i = 0; i < positions; ++i) {
        const auto from = bytes.begin() + static_cast<long>(i * Sector_size);
        const auto to =
            bytes.begin() + static_cast<long>(std::min(bytes.size(), (i + 1) * Sector_size));
        if (dos_type == Type_text && std::all_of(from, to, [](unsigned char c) { return c == 0; }))
            written[i] = false;
        data_sectors += written[i];
    }
    const std::size_t lists =
        std::max<std::size_t>(1, (positions + Pairs_per_list - 1) / Pairs_per_list);
    if (lists + data_sectors > map_.free_sectors()) return write_result::full;
    if ((r = free_entry(disk_, s)) != write_result::ok) return r;

    // As DOS does: a list, then the data sectors it names, then the next list.
    std::vector<unsigned> list_at(lists);
    std::vector<sector_buf> list(lists);
    sector_buf b;
    for (std::size_t l = 0; l < lists; ++l) {
        unsigned t = 0, sec = 0;
        map_.allocate(t, sec);
        list_at[l] = t << 8 | sec;
        list[l].fill(0);
        put_word(&list[l][5], static_cast<unsigned>(l * Pairs_per_list));
        if (l > 0) {
            list[l - 1][1] = static_cast<unsigned char>(t);
            list[l - 1][2] = static_cast<unsigned char>(sec);
        }
        for (std::size_t k = 0; k < Pairs_per_list; ++k) {
            const std::size_t i = l * Pairs_per_list + k;
            if (i >= positions || !written[i]) continue;
            map_.allocate(t, sec);
            list[l][First_pair + 2 * k] = static_cast<unsigned char>(t);
            list[l][First_pair + 2 * k + 1] = static_cast<unsigned char>(sec);
            b.fill(0);
            const std::size_t from = i * Sector_size;
            std::memcpy(b.data(), bytes.data() + from,
                        std::min<std::size_t>(Sector_size, bytes.size() - from));
            if (!disk_.write(t, sec, b.data())) return write_result::io_error;
        }
    }
    for (std::size_t l = 0; l < lists; ++l)
        if (!disk_.write(list_at[l] >> 8, list_at[l] & 0xFF, list[l].data()))
            return write_result::io_error;

    if (!disk_.read(s.track, s.sector, s.buf.data())) return write_result::io_error;
    unsigned char* e = s.entry();
    std::memset(e, 0, Entry_bytes);
    e[0] = static_cast<unsigned char>(list_at[0] >> 8);
    e[1] = static_cast<unsigned char>(list_at[0]);
    e[2] = static_cast<unsigned char>(dos_type | (f.locked ? Locked : 0));
    put_name(e, f.name);
    put_word(e + 0x21, static_cast<unsigned>(lists + data_sectors));
    return disk_.write(s.track, s.sector, s.buf.data()) ? write_result::ok : write_result::io_error;
}

write_result dos33_edit::make_dir(unsigned, const new_file&, unsigned&) {
    return write_result::read_only; // a DOS 3.3 catalog holds no directories
}

write_result dos33_edit::remove(unsigned dir, const std::string& name) {
    slot s;
    const write_result r = find(dir, name, s);
    if (r != write_result::ok) return r;
    unsigned char* e = s.entry();
    if (e[2] & Locked) return write_result::read_only;
    std::vector<unsigned> data, lists;
    if (!file_sectors(disk_, e[0] << 8 | e[1], data, &lists)) return write_result::damaged;
    for (unsigned ts : lists)
        map_.release(ts >> 8, ts & 0xFF);
    for (unsigned ts : data)
        if (ts != 0) map_.release(ts >> 8, ts & 0xFF);
    e[3 + Name_bytes - 1] = e[0]; // where DOS keeps the track of a deleted file
    e[0] = Deleted;
    return disk_.write(s.track, s.sector, s.buf.data()) ? write_result::ok : write_result::io_error;
}

write_result dos33_edit::rename(unsigned dir, const std::string& name, const new_file& to) {
    if (!valid_name(to.name)) return write_result::bad_name;
    slot s, other;
    write_result r = find(dir, name, s);
    if (r != write_result::ok) return r;
    unsigned char* e = s.entry();
    if (e[2] & Locked) return write_result::read_only;
    // The type stays: the sectors of a text file and of a binary file or
    // program are laid out differently, so no rename turns one into another.
    if (to.file_type != prodos_type_of(e[2] & 0x7F)) return write_result::refused;
    r = find_entry(disk_, to.name, other, true);
    if (r == write_result::ok &&
        !(other.track == s.track && other.sector == s.sector && other.index == s.index))
        return write_result::exists;
    if (r != write_result::ok && r != write_result::not_found) return r;
    put_name(e, to.name);
    return disk_.write(s.track, s.sector, s.buf.data()) ? write_result::ok : write_result::io_error;
}

write_result dos33_edit::set_access(unsigned dir, const std::string& name, bool locked) {
    slot s;
    const write_result r = find(dir, name, s);
    if (r != write_result::ok) return r;
    unsigned char* e = s.entry();
    e[2] = static_cast<unsigned char>(locked ? e[2] | Locked : e[2] & ~Locked);
    return disk_.write(s.track, s.sector, s.buf.data()) ? write_result::ok : write_result::io_error;
}

write_result dos33_edit::commit() {
    if (!im_) return write_result::io_error;
    const ignore_sigxfsz guard;
    if (!map_.save(disk_)) return write_result::io_error;
    std::vector<unsigned char> packed;
    const std::vector<unsigned char>* out = &im_->inflated;
    if (im_->gzipped) {
        if (!gzip_all(im_->inflated, packed)) return write_result::io_error;
        out = &packed;
    }
    const int fd = ::open(copy_->path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return write_result::io_error;
    const bool ok = io::write_all(fd, out->data(), out->size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok) return write_result::io_error;
    view_.reset();
    im_.reset();
    return copy_->put_in_place();
}

} // namespace disk
