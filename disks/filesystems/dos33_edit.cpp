// SPDX-License-Identifier: MIT
// Editing DOS 3.3 volumes in image files: catalog entries added (in the
// first deleted or never used entry), deleted (the track kept in the
// name's last byte, as DOS does), renamed, locked and unlocked, and files
// stored through track/sector lists, a text file's sectors of zeros left
// as holes. Sectors come from the VTOC's bit map (dos33_vtoc.cpp); a
// volume whose catalog or lists make no sense is never written.
#include "disks/filesystems/dos33_edit.h"

#include <algorithm>
#include <cstring>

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
// byte, so neither would read back), a binary file over 64K (`full` when
// the disk could not hold it anyway).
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
    if (data.size() > Max_binary)
        return data.size() > 1LL * Dos_tracks * Dos_sectors * Sector_size ? write_result::full
                                                                          : write_result::refused;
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

} // namespace

bool dos33_holds(const new_file& f) {
    unsigned char dos_type = 0;
    return dos_type_for(f.file_type, dos_type);
}

write_result dos33_edit::begin(const std::string& path) {
    const write_result r = begin_on(path, file_system::dos33);
    if (r != write_result::ok) return r;
    if (im().dev->track_sectors != static_cast<unsigned>(Dos_sectors))
        return write_result::read_only; // a DOS 3.2 disk is read, never written
    image* held = &im();
    disk_.read = [held](unsigned t, unsigned s, unsigned char* out) {
        return read_sector(*held, t, s, out);
    };
    disk_.write = [held](unsigned t, unsigned s, const unsigned char* in) {
        return write_sector(*held, t, s, in);
    };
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
    const unsigned char type = e[2] & 0x7F;
    if (to.file_type != prodos_type_of(type)) return write_result::refused;
    r = find_entry(disk_, to.name, other, true);
    if (r == write_result::ok &&
        !(other.track == s.track && other.sector == s.sector && other.index == s.index))
        return write_result::exists;
    if (r != write_result::ok && r != write_result::not_found) return r;
    // A binary file's aux type is its load address, kept in its first sector.
    if (type == Type_binary) {
        std::vector<unsigned> data;
        sector_buf first;
        if (!file_sectors(disk_, e[0] << 8 | e[1], data) || data.empty() || data[0] == 0 ||
            !disk_.read(data[0] >> 8, data[0] & 0xFF, first.data()))
            return write_result::damaged;
        if (word(first.data()) != to.aux_type) {
            put_word(first.data(), to.aux_type);
            if (!disk_.write(data[0] >> 8, data[0] & 0xFF, first.data()))
                return write_result::io_error;
        }
    }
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

write_result dos33_edit::flush() {
    return map_.save(disk_) ? write_result::ok : write_result::io_error;
}

} // namespace disk
