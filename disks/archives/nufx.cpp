// SPDX-License-Identifier: MIT
// ShrinkIt (NuFX) archives: a master header, then records, each a header
// (attributes, a name, thread headers) followed by its threads' bytes. A
// record's data-fork thread is the file; its name (a filename thread, or
// the old in-record name) is a path split by the record's separator. Only
// headers are read on opening; a record whose header CRC fails, or whose
// data is packed in a way not read here, is listed but not readable.
#include <algorithm>
#include <array>
#include <cstring>

#include "disks/archives/nufx_records.h"
#include "disks/codecs/unpack.h"

namespace disk::detail {

namespace nufx {

constexpr unsigned Max_attrib = 4096;
constexpr unsigned Max_threads = 64;
constexpr unsigned Max_name = 1024;

unsigned long dword(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned long>(p[3]) << 24;
}

date_time nufx_date(const unsigned char* p) {
    date_time t;
    const int month = p[5] + 1, day = p[4] + 1;
    if (month > 12 || day > 31 || (p[3] == 0 && p[4] == 0 && p[5] == 0)) return t;
    t.year = p[3] < 40 ? 2000 + p[3] : 1900 + p[3];
    t.month = month;
    t.day = day;
    t.hour = p[2] < 24 ? p[2] : 0;
    t.minute = p[1] < 60 ? p[1] : 0;
    return t;
}

namespace {

// A name stored with every high bit set (old archivers) reads with them cleared.
std::string plain_name(std::string n) {
    bool all_high = !n.empty();
    for (char c : n)
        all_high = all_high && (static_cast<unsigned char>(c) & 0x80);
    if (all_high)
        for (char& c : n)
            c = static_cast<char>(c & 0x7F);
    return n;
}

// Names from the IIgs are in Mac OS Roman: bytes from 0x80 up as UTF-8.
constexpr std::array<std::uint16_t, 128> Mac_roman = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

std::string utf8_name(const std::string& n) {
    std::string out;
    for (char ch : n) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
            continue;
        }
        const unsigned u = Mac_roman[c - 0x80];
        if (u < 0x800) {
            out += static_cast<char>(0xC0 | u >> 6);
        } else {
            out += static_cast<char>(0xE0 | u >> 12);
            out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        }
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

} // namespace

std::vector<std::string> split_path(const std::string& name, char sep) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= name.size()) {
        std::size_t j = sep ? name.find(sep, i) : std::string::npos;
        if (j == std::string::npos) j = name.size();
        if (j > i) parts.push_back(name.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

std::string shown_name(const std::string& raw) {
    return utf8_name(plain_name(raw));
}

bool read_record(const byte_source& src, long long at, record& r) {
    // One read takes the header, its threads' headers and, as a rule, the
    // filename thread that follows them; what lies past it is read apart.
    constexpr long long Window = 1024;
    std::vector<unsigned char> head(
        static_cast<std::size_t>(std::clamp<long long>(src.size - at, 0, Window)));
    if (head.size() < Record_base || !src.read(at, head.size(), head.data()) ||
        std::memcmp(head.data(), Record_id, 4) != 0)
        return false;
    const std::size_t window = head.size();
    // The `n` bytes at `offset` (from the record's start) into `out`.
    auto bytes_at = [&](long long offset, std::size_t n, unsigned char* out) {
        if (offset >= 0 && offset + static_cast<long long>(n) <= static_cast<long long>(window)) {
            std::memcpy(out, head.data() + offset, n);
            return true;
        }
        return src.read(at + offset, n, out);
    };
    const unsigned attrib = word(head.data() + 6);
    r.begin = at;
    r.attrib = attrib;
    r.version = word(head.data() + 8);
    const unsigned long threads = dword(head.data() + 10);
    if (attrib < Record_base || attrib > Max_attrib || threads > Max_threads) return false;
    unsigned char length[2];
    if (!bytes_at(attrib - 2, 2, length)) return false;
    const unsigned name_len = word(length);
    if (name_len > Max_name) return false;
    const std::size_t total = attrib + name_len + threads * Thread_size;
    if (total > window) {
        head.resize(total);
        if (!src.read(at + static_cast<long long>(window), total - window, head.data() + window))
            return false;
    }
    r.header_ok = unpack::crc16(0, head.data() + 6, total - 6) == word(head.data() + 4);
    r.fs_id = word(head.data() + 14);
    r.separator = static_cast<char>(head[16]);
    r.access = dword(head.data() + 18);
    r.file_type = dword(head.data() + 22);
    r.aux_type = dword(head.data() + 26);
    r.storage = word(head.data() + 30);
    r.created = nufx_date(head.data() + 32);
    r.modified = nufx_date(head.data() + 40);
    r.header_size = total;
    r.raw_name.assign(reinterpret_cast<const char*>(head.data() + attrib), name_len);
    long long data = at + static_cast<long long>(total);
    for (unsigned long i = 0; i < threads; ++i) {
        const unsigned char* t = head.data() + attrib + name_len + i * Thread_size;
        thread_header th{word(t),      word(t + 2),   word(t + 4), word(t + 6),
                         dword(t + 8), dword(t + 12), data};
        data += static_cast<long long>(th.packed);
        if (data > src.size) return false; // cut short
        r.threads.push_back(th);
    }
    r.end = data;
    for (const thread_header& th : r.threads) {
        if (th.cls != Class_filename || th.kind != 0) continue;
        const std::size_t n = std::min<unsigned long>(th.eof, std::min(th.packed, 1ul * Max_name));
        std::string name(n, '\0');
        if (n > 0 && bytes_at(th.offset - at, n, reinterpret_cast<unsigned char*>(name.data())))
            r.raw_name = name;
        r.name_thread = static_cast<int>(&th - r.threads.data());
        break;
    }
    r.name = shown_name(r.raw_name);
    return true;
}

} // namespace nufx

namespace {

using namespace nufx;

// A self-extracting wrapper puts about 12K of program in front.
constexpr long long Wrapper_scan = 64 << 10;

packing packing_of(unsigned format) {
    switch (format) {
    case 0:
        return packing::stored;
    case 1:
        return packing::squeeze;
    case 2:
        return packing::lzw1;
    case 3:
        return packing::lzw2;
    case 4:
        return packing::lzc12;
    case 5:
        return packing::lzc16;
    case 6:
        return packing::deflate;
    default:
        return packing::bzip2;
    }
}

bool readable_packing(packing p) {
    return p == packing::stored || p == packing::squeeze || p == packing::lzw1 ||
           p == packing::lzw2 || p == packing::deflate;
}

// Expands a thread's bytes into `sink`, `size` bytes in all.
bool expand(const byte_source& src, long long offset, long long packed, packing how,
            std::size_t size, const sink_fn& sink) {
    if (!readable_packing(how) || packed < 0 || packed > src.size) return false;
    if (how == packing::stored) packed = std::min(packed, static_cast<long long>(size));
    if (packed > 2 * Max_member_bytes) return false; // more than any packing of the most we give
    std::vector<unsigned char> in(static_cast<std::size_t>(packed));
    if (!src.read(offset, in.size(), in.data())) return false;
    switch (how) {
    case packing::stored:
        return in.size() >= size && (size == 0 || sink(in.data(), size));
    case packing::squeeze: {
        std::size_t got = 0;
        const bool ok = unpack::unsqueeze(in, size, [&](const unsigned char* p, std::size_t n) {
            got += n;
            return sink(p, n);
        });
        return ok && got == size;
    }
    case packing::lzw1:
    case packing::lzw2:
        return unpack::lzw(in, how == packing::lzw1 ? 1 : 2, size, sink);
    case packing::deflate:
        return unpack::inflate(in, size, sink);
    default:
        return false;
    }
}

const thread_header* find_thread(const record& r, unsigned kind) {
    for (const thread_header& th : r.threads)
        if (th.cls == Class_data && th.kind == kind) return &th;
    return nullptr;
}

// The bytes of a disk record's whole disk.
long long disk_bytes(const record& r) {
    if (r.storage <= 13 || (r.storage == 256 && r.aux_type == 280 && r.fs_id == Fs_dos33))
        return 512LL * r.aux_type; // block counts kept where the block size belongs
    return 1LL * r.aux_type * r.storage;
}

} // namespace

using namespace nufx;

long long nufx_start(const byte_source& src) {
    unsigned char head[Master_size];
    auto is_master = [&](long long at) {
        if (!src.read(at, Master_size, head) || std::memcmp(head, Master_id, 6) != 0) return false;
        return unpack::crc16(0, head + 8, Master_size - 8) == word(head + 6);
    };
    if (is_master(0)) return 0;
    if (binary2_at(src, 0) && is_master(128)) return 128; // .bxy
    // A self-extracting wrapper (.sea, .bse): look for the header further in.
    const long long scan = std::min(src.size, Wrapper_scan);
    std::vector<unsigned char> b(static_cast<std::size_t>(scan));
    if (!src.read(0, b.size(), b.data())) return -1;
    for (std::size_t i = 1; i + Master_size <= b.size(); ++i)
        if (b[i] == Master_id[0] && std::memcmp(b.data() + i, Master_id, 6) == 0 &&
            is_master(static_cast<long long>(i)))
            return static_cast<long long>(i);
    return -1;
}

bool nufx_in_binary2(const byte_source& src) {
    constexpr long long At = 128; // past the Binary II header
    unsigned char head[Master_size + sizeof Record_id];
    return binary2_at(src, 0) && src.read(At, sizeof head, head) &&
           (std::memcmp(head, Master_id, sizeof Master_id) == 0 ||
            std::memcmp(head + Master_size, Record_id, sizeof Record_id) == 0);
}

open_result nufx_open(const byte_source& src, long long start, archive& out, bool master_ok) {
    unsigned char head[Master_size];
    if (!src.read(start, Master_size, head)) return open_result::bad_archive;
    // A master header that does not check says nothing sure of the count:
    // the records are read for as long as there are records to read.
    const unsigned long records = master_ok ? dword(head + 8) : ~0UL;
    out = archive{};
    out.kind = archive_kind::nufx;
    out.nodes.resize(1);
    out.nodes[0].e.directory = true;
    out.damaged = out.master_damaged = !master_ok;
    long long at = start + static_cast<long long>(Master_size);
    for (unsigned long i = 0; i < records; ++i) {
        record r;
        if (!read_record(src, at, r)) {
            if (i == 0) return open_result::bad_archive; // not even one record to show
            out.damaged = true;
            break;
        }
        at = r.end;
        // A disk among other records is listed as a file of the disk's bytes.
        const thread_header* disk = find_thread(r, Kind_disk);
        const thread_header* data = disk ? disk : find_thread(r, Kind_data_fork);
        archive_node n;
        n.e.file_type = r.file_type <= 0xFF ? static_cast<unsigned char>(r.file_type) : 0;
        n.e.aux_type = static_cast<unsigned short>(r.aux_type);
        n.e.locked = (r.access & 0x02) == 0;
        n.e.created = r.created;
        n.e.modified = r.modified;
        n.e.directory =
            !disk && r.file_type == 0x0F && !data && (r.fs_id == Fs_prodos || r.storage == 0x0D);
        if (disk) n.e.file_type = 0;
        if (data) {
            n.offset = data->offset;
            n.packed = static_cast<long long>(data->packed);
            n.how = packing_of(data->format);
            n.e.eof = disk ? static_cast<long>(disk_bytes(r)) : static_cast<long>(data->eof);
            n.has_crc = r.version >= 3;
            n.crc = static_cast<std::uint16_t>(data->crc);
        }
        if (!r.header_ok) {
            n.readable = false;
            n.refusal = "damaged record";
        } else if (data && !readable_packing(n.how)) {
            n.readable = false;
            n.refusal = packing_name(n.how);
        } else if (n.e.eof < 0 || n.e.eof > Max_member_bytes) {
            n.readable = false;
            n.refusal = "too large";
        }
        std::vector<std::string> parts = split_path(r.name, r.separator);
        if (parts.empty()) parts.push_back("UNNAMED");
        if (n.e.directory) {
            unsigned parent = 0;
            for (const std::string& p : parts)
                parent = archive_dir(out, parent, p);
            archive_node& d = out.nodes[parent];
            d.e.modified = n.e.modified;
            d.e.created = n.e.created;
            continue;
        }
        archive_add(out, parts, std::move(n));
    }
    return open_result::ok;
}

open_result nufx_disk(const byte_source& src, long long start, std::vector<unsigned char>& disk) {
    unsigned char head[Master_size];
    if (!src.read(start, Master_size, head) || dword(head + 8) != 1) return open_result::not_image;
    record r;
    if (!read_record(src, start + static_cast<long long>(Master_size), r))
        return open_result::bad_archive;
    const thread_header* th = find_thread(r, Kind_disk);
    if (!th) return open_result::not_image; // one file: a file archive
    const long long size = disk_bytes(r);
    if (!r.header_ok || size <= 0 || size > Max_member_bytes) return open_result::bad_archive;
    disk.clear();
    disk.reserve(static_cast<std::size_t>(size));
    std::uint16_t crc = 0xFFFF;
    const bool ok =
        expand(src, th->offset, static_cast<long long>(th->packed), packing_of(th->format),
               static_cast<std::size_t>(size), [&](const unsigned char* p, std::size_t n) {
                   crc = unpack::crc16(crc, p, n);
                   disk.insert(disk.end(), p, p + n);
                   return true;
               });
    return ok && (r.version < 3 || crc == th->crc) ? open_result::ok : open_result::bad_archive;
}

std::unique_ptr<image> open_disk_archive(const image& im, open_result& result) {
    const byte_source src{im.dev->file(), im.dev->held(), im.dev->size()};
    result = open_result::not_image;
    const long long start = nufx_start(src);
    if (start < 0) return nullptr;
    std::vector<unsigned char> disk;
    result = nufx_disk(src, start, disk);
    if (result != open_result::ok) return nullptr;
    std::unique_ptr<image> vol = open_volume_bytes(std::move(disk), result);
    if (!vol) {
        // A disk of another file system: listed as a file of the archive.
        result = open_result::not_image;
        return nullptr;
    }
    vol->locked = true; // a disk archive's disk is never written back
    return vol;
}

bool nufx_read(const byte_source& src, const archive_node& n, const sink_fn& sink) {
    if (n.packed == 0 && n.e.eof == 0) return true; // no data fork: an empty file
    std::uint16_t crc = 0xFFFF;
    const bool ok = expand(src, n.offset, n.packed, n.how, static_cast<std::size_t>(n.e.eof),
                           [&](const unsigned char* p, std::size_t k) {
                               crc = unpack::crc16(crc, p, k);
                               return sink(p, k);
                           });
    return ok && (!n.has_crc || crc == n.crc);
}

} // namespace disk::detail
