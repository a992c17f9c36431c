// SPDX-License-Identifier: MIT
// Opening a disk image: gzip, the 2IMG container, which file system and
// which sector order, and block and sector access on demand.
#include "disks/image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "disks/containers/containers.h"

namespace disk {

namespace {

constexpr long long Dos_volume_bytes = 1LL * Dos_tracks * Dos_sectors * Sector_size;
constexpr unsigned Vtoc_track = 17;

// The DOS 3.3 sectors holding the two halves of each ProDOS block of a track.
constexpr std::array<std::array<unsigned char, 2>, 8> Block_sectors = {
    {{0, 14}, {13, 12}, {11, 10}, {9, 8}, {7, 6}, {5, 4}, {3, 2}, {1, 15}}};

bool write_raw(image& im, long long offset, std::size_t n, const unsigned char* in) {
    if (!im.writable) return false;
    if (offset < 0 || offset + static_cast<long long>(n) > im.data_length) return false;
    offset += im.data_offset;
    if (im.fd < 0) { // held in memory: the edit stores it whole
        if (offset + static_cast<long long>(n) > static_cast<long long>(im.inflated.size()))
            return false;
        std::memcpy(im.inflated.data() + offset, in, n);
        return true;
    }
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(im.fd, in + done, n - done, offset + done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

// Where the two 256-byte halves of block `block` lie.
void block_halves(const image& im, unsigned block, long long (&at)[2]) {
    if (!im.dos_order) {
        at[0] = 1LL * block * Block_size;
        at[1] = at[0] + Sector_size;
        return;
    }
    const long long track = block / 8;
    for (int h = 0; h < 2; ++h)
        at[h] = (track * Dos_sectors + Block_sectors[block % 8][h]) * Sector_size;
}

// A block wherever the file holds it (total_blocks is not known while detecting).
bool read_any_block(const image& im, unsigned block, unsigned char* out) {
    long long at[2];
    block_halves(im, block, at);
    return detail::read_raw(im, at[0], Sector_size, out) &&
           detail::read_raw(im, at[1], Sector_size, out + Sector_size);
}

// A gzip stream inflated whole, at most Max_image_bytes (concatenated
// members included).
bool inflate_all(const unsigned char* in, std::size_t n, std::vector<unsigned char>& out) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    out.clear();
    z.next_in = const_cast<unsigned char*>(in);
    z.avail_in = static_cast<uInt>(n);
    std::vector<unsigned char> chunk(1 << 16);
    bool ok = true;
    for (;;) {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        const int r = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = chunk.size() - z.avail_out;
        if (static_cast<long long>(out.size() + got) > Max_image_bytes) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk.data(), chunk.data() + got);
        if (r == Z_STREAM_END) {
            if (z.avail_in == 0) break;
            if (inflateReset(&z) != Z_OK) { // another member follows
                ok = false;
                break;
            }
            continue;
        }
        if (r != Z_OK || (z.avail_in == 0 && got == 0)) { // damaged or cut short
            ok = false;
            break;
        }
    }
    inflateEnd(&z);
    return ok;
}

unsigned long long_le(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned long>(p[3]) << 24;
}

// Reads a 2IMG header from the first bytes of the file. False when it lies.
bool parse_two_img(image& im, const unsigned char* h, bool& dos_order_hint) {
    const unsigned header_len = detail::word(h + 8);
    const unsigned long format = long_le(h + 0x0C);
    const unsigned long flags = long_le(h + 0x10);
    const unsigned long blocks = long_le(h + 0x14);
    const unsigned long offset = long_le(h + 0x18);
    unsigned long length = long_le(h + 0x1C);
    if (format > 1 || header_len < 64 || offset < header_len) return false;
    if (length == 0 && format == 1) length = blocks * Block_size;
    if (length == 0 || static_cast<long long>(offset + length) > im.file_size) return false;
    if (format == 1 && blocks != 0 && blocks * Block_size != length) return false;
    im.two_img = true;
    im.locked = (flags & 0x80000000UL) != 0;
    im.data_offset = offset;
    im.data_length = length;
    dos_order_hint = format == 0;
    return true;
}

// A ProDOS volume in one order; true when its header makes sense.
bool try_prodos(image& im, bool dos_order) {
    im.dos_order = dos_order;
    im.fs = file_system::prodos;
    unsigned char b[Block_size];
    const unsigned have = static_cast<unsigned>(im.data_length / Block_size);
    if (!read_any_block(im, 2, b)) return false;
    if (!detail::prodos_header_ok(b, have)) return false;
    im.total_blocks = detail::word(b + 4 + 0x25);
    im.bitmap_block = detail::word(b + 4 + 0x23);
    im.volume.assign(reinterpret_cast<const char*>(b + 5), b[4] & 0x0F);
    return true;
}

// A DOS 3.3 volume: its VTOC lies at the same place in either order, so
// the order is the one in which its catalog and track/sector lists hold
// together best (DOS order when both do as well). False when neither does.
bool try_dos33(image& im) {
    if (im.data_length != Dos_volume_bytes) return false;
    im.fs = file_system::dos33;
    im.total_blocks = Dos_volume_bytes / Block_size;
    unsigned char v[Sector_size];
    im.dos_order = true;
    if (!read_sector(im, Vtoc_track, 0, v) || !detail::dos33_vtoc_ok(v)) return false;
    const int dos = detail::dos33_order_score(im);
    im.dos_order = false;
    const int prodos = detail::dos33_order_score(im);
    if (dos < 0 && prodos < 0) return false;
    im.dos_order = dos >= prodos;
    im.volume = "DOS33";
    return true;
}

// Finds the file system and order of the bytes the image holds (a track
// image decoded in DOS 3.3 order says so beforehand).
open_result detect(image& im, const unsigned char* head, std::size_t head_len) {
    bool dos_first = im.track_image && im.dos_order;
    im.data_offset = 0;
    im.data_length = im.file_size;
    if (head_len >= 64 && std::memcmp(head, "2IMG", 4) == 0) {
        if (!parse_two_img(im, head, dos_first)) return open_result::bad_header;
    } else if (!im.track_image) {
        detail::parse_diskcopy(im, head, head_len);
    }
    if (im.data_length < 3 * Block_size) return open_result::not_image;
    // A 140K image may hold ProDOS in either order, or DOS 3.3; bigger ones
    // are ProDOS in block order.
    const bool dos_size = im.data_length == Dos_volume_bytes;
    if (try_prodos(im, dos_first && dos_size)) return open_result::ok;
    if (dos_size && try_prodos(im, !dos_first)) return open_result::ok;
    if (try_dos33(im)) return open_result::ok;
    return open_result::not_image;
}

bool is_gzip(const unsigned char* head, std::size_t n) {
    return n >= 2 && head[0] == 0x1F && head[1] == 0x8B;
}

std::unique_ptr<image> finish_memory(std::unique_ptr<image> im, open_result& result,
                                     bool archives = true) {
    im->file_size = static_cast<long long>(im->inflated.size());
    if (detail::is_track_image(im->inflated.data(), im->inflated.size(), im->file_size) &&
        (result = detail::decode_tracks(*im)) != open_result::ok)
        return nullptr;
    result = detect(*im, im->inflated.data(), im->inflated.size());
    // Tracks kept only as flux may be the ones that hold the catalog: say so
    // rather than call the image no disk at all.
    if (result == open_result::not_image && im->flux_tracks) result = open_result::flux_only;
    if (result == open_result::not_image && archives) return detail::open_disk_archive(*im, result);
    if (result != open_result::ok) return nullptr;
    return im;
}

} // namespace

image::~image() {
    if (fd >= 0) ::close(fd);
}

std::unique_ptr<image> open_memory(std::vector<unsigned char> bytes, open_result& result) {
    auto im = std::make_unique<image>();
    if (is_gzip(bytes.data(), bytes.size())) {
        im->gzipped = true;
        if (!inflate_all(bytes.data(), bytes.size(), im->inflated)) {
            result = open_result::bad_gzip;
            return nullptr;
        }
    } else {
        if (static_cast<long long>(bytes.size()) > Max_image_bytes + (1 << 20)) {
            result = open_result::not_image;
            return nullptr;
        }
        im->inflated = std::move(bytes);
    }
    return finish_memory(std::move(im), result);
}

std::unique_ptr<image> open(const std::string& path, open_result& result, bool for_writing) {
    result = open_result::unreadable;
    const int fd = ::open(path.c_str(), (for_writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    auto im = std::make_unique<image>();
    im->fd = fd;
    im->writable = for_writing;
    struct stat sb;
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) return nullptr;
    im->file_size = sb.st_size;
    unsigned char head[128];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got < 0) return nullptr;
    // Gzip and track images are read whole, then opened in memory.
    const bool gzip = is_gzip(head, static_cast<std::size_t>(got));
    if (gzip || detail::is_track_image(head, static_cast<std::size_t>(got), sb.st_size)) {
        if (for_writing || sb.st_size > Max_image_bytes) {
            result = gzip ? open_result::bad_gzip : open_result::not_image;
            return nullptr;
        }
        std::vector<unsigned char> whole(static_cast<std::size_t>(sb.st_size));
        std::size_t done = 0;
        while (done < whole.size()) {
            const ssize_t r = ::pread(fd, whole.data() + done, whole.size() - done, done);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return nullptr;
            done += static_cast<std::size_t>(r);
        }
        return open_memory(std::move(whole), result);
    }
    result = detect(*im, head, static_cast<std::size_t>(got));
    if (result == open_result::not_image && !for_writing)
        return detail::open_disk_archive(*im, result);
    if (result != open_result::ok) return nullptr;
    return im;
}

bool read_block(const image& im, unsigned block, unsigned char* out) {
    if (block >= im.total_blocks) return false;
    return read_any_block(im, block, out);
}

bool write_block(image& im, unsigned block, const unsigned char* in) {
    if (block >= im.total_blocks) return false;
    long long at[2];
    block_halves(im, block, at);
    return write_raw(im, at[0], Sector_size, in) &&
           write_raw(im, at[1], Sector_size, in + Sector_size);
}

namespace {

// Where sector `sector` of track `track` lies in the volume, in either order.
long long sector_offset(const image& im, unsigned track, unsigned sector) {
    if (im.dos_order) return (1LL * track * Dos_sectors + sector) * Sector_size;
    // A DOS 3.3 volume kept in block order: the block half holding the sector.
    for (unsigned b = 0; b < 8; ++b)
        for (unsigned h = 0; h < 2; ++h)
            if (Block_sectors[b][h] == sector)
                return (1LL * track * 8 + b) * Block_size + h * Sector_size;
    return -1;
}

} // namespace

bool read_sector(const image& im, unsigned track, unsigned sector, unsigned char* out) {
    if (track >= Dos_tracks || sector >= Dos_sectors) return false;
    return detail::read_raw(im, sector_offset(im, track, sector), Sector_size, out);
}

bool write_sector(image& im, unsigned track, unsigned sector, const unsigned char* in) {
    if (track >= Dos_tracks || sector >= Dos_sectors) return false;
    return write_raw(im, sector_offset(im, track, sector), Sector_size, in);
}

unsigned root_key(const image& im) {
    return im.fs == file_system::prodos ? 2 : 0;
}

bool list(const image& im, unsigned key, std::vector<entry>& out, bool& damaged) {
    out.clear();
    damaged = false;
    if (im.fs == file_system::dos33) {
        if (key != 0) return false;
        return detail::dos33_list(im, out, damaged);
    }
    return detail::prodos_list(im, key, out, damaged);
}

bool read_file(const image& im, const entry& e, const sink_fn& sink) {
    if (e.directory) return false;
    return im.fs == file_system::prodos ? detail::prodos_read(im, e, sink)
                                        : detail::dos33_read(im, e, sink);
}

bool read_file(const image& im, const entry& e, std::vector<unsigned char>& out) {
    out.clear();
    return read_file(im, e, [&](const unsigned char* p, std::size_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    });
}

namespace detail {

std::unique_ptr<image> open_volume_bytes(std::vector<unsigned char> bytes, open_result& result) {
    auto im = std::make_unique<image>();
    im->inflated = std::move(bytes);
    return finish_memory(std::move(im), result, false);
}

bool read_raw(const image& im, long long offset, std::size_t n, unsigned char* out) {
    if (offset < 0 || offset + static_cast<long long>(n) > im.data_length) return false;
    if (!im.unreadable.empty())
        for (long long s = offset / Sector_size;
             s * Sector_size < offset + static_cast<long long>(n); ++s)
            if (im.unreadable[static_cast<std::size_t>(s)]) return false;
    offset += im.data_offset;
    if (im.fd < 0) {
        if (offset + static_cast<long long>(n) > static_cast<long long>(im.inflated.size()))
            return false;
        std::memcpy(out, im.inflated.data() + offset, n);
        return true;
    }
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(im.fd, out + done, n - done, offset + done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

unsigned word(const unsigned char* p) {
    return p[0] | p[1] << 8;
}

unsigned long triple(const unsigned char* p) {
    return p[0] | p[1] << 8 | static_cast<unsigned long>(p[2]) << 16;
}

} // namespace detail

} // namespace disk
