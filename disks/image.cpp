// SPDX-License-Identifier: MIT
// Opening a disk image: gzip, the 2IMG container, which file system and
// which sector order, on the device that holds its bytes.
#include "disks/image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "common/positioned_io.h"
#include "disks/containers/containers.h"

namespace disk {

namespace {

constexpr long long Dos_volume_bytes = 1LL * Dos_tracks * Dos_sectors * Sector_size;
constexpr long long Dos32_volume_bytes = 1LL * Dos_tracks * Dos32_sectors * Sector_size;
constexpr unsigned Vtoc_track = 17;

unsigned long long_le(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned long>(p[3]) << 24;
}

// Reads a 2IMG header from the first bytes of the file (64 bytes: "2IMG",
// the maker, header length, version, the format (0 DOS order, 1 ProDOS
// order, 2 nibbles), flags (bit 31: locked; bit 8: the volume number in
// the low byte), ProDOS blocks, then the offset and length of the data,
// of a comment and of the maker's data). False when it lies.
bool parse_two_img(image& im, const unsigned char* h, bool& dos_order_hint) {
    const unsigned header_len = detail::word(h + 8);
    const unsigned long format = long_le(h + 0x0C);
    const unsigned long flags = long_le(h + 0x10);
    const unsigned long blocks = long_le(h + 0x14);
    const unsigned long offset = long_le(h + 0x18);
    unsigned long length = long_le(h + 0x1C);
    if (format > 1 || header_len < 64 || offset < header_len) return false;
    if (length == 0 && format == 1) length = blocks * Block_size;
    if (length == 0 || static_cast<long long>(offset + length) > im.dev->size()) return false;
    if (format == 1 && blocks != 0 && blocks * Block_size != length) return false;
    im.two_img = true;
    im.locked = (flags & 0x80000000UL) != 0;
    im.dev->offset = offset;
    im.dev->length = length;
    dos_order_hint = format == 0;
    return true;
}

// A ProDOS volume in one order; true when its header makes sense.
bool try_prodos(image& im, bool dos_order) {
    device& d = *im.dev;
    d.dos_order = dos_order;
    im.fs = file_system::prodos;
    unsigned char b[Block_size];
    const unsigned have = static_cast<unsigned>(d.length / Block_size);
    if (!d.read_block(2, b)) return false; // total_blocks is not known yet
    if (!detail::prodos_header_ok(b, have)) return false;
    im.total_blocks = detail::word(b + 4 + 0x25);
    im.bitmap_block = detail::word(b + 4 + 0x23);
    im.volume.assign(reinterpret_cast<const char*>(b + 5), b[4] & 0x0F);
    return true;
}

// A 13-sector volume of DOS 3.2 (a .d13 image, or a track image of one):
// its sectors in DOS order, as no other order was ever used for them.
bool try_dos32(image& im) {
    device& d = *im.dev;
    im.fs = file_system::dos33;
    d.dos_order = true;
    d.track_sectors = Dos32_sectors;
    im.total_blocks = 0; // no blocks
    unsigned char v[Sector_size];
    if (!d.read_sector(Vtoc_track, 0, v) || !detail::dos33_vtoc_ok(v, Dos32_sectors) ||
        detail::dos33_order_score(im) < 0) {
        d.track_sectors = Dos_sectors;
        return false;
    }
    im.volume = "DOS32";
    return true;
}

// A DOS 3.3 volume: its VTOC lies at the same place in either order, so
// the order is the one in which its catalog and track/sector lists hold
// together best (DOS order when both do as well). False when neither does.
bool try_dos33(image& im) {
    device& d = *im.dev;
    if (d.length == Dos32_volume_bytes) return try_dos32(im);
    if (d.length != Dos_volume_bytes) return false;
    im.fs = file_system::dos33;
    im.total_blocks = Dos_volume_bytes / Block_size;
    unsigned char v[Sector_size];
    d.dos_order = true;
    if (!d.read_sector(Vtoc_track, 0, v) || !detail::dos33_vtoc_ok(v)) return false;
    const int dos = detail::dos33_order_score(im);
    d.dos_order = false;
    const int prodos = detail::dos33_order_score(im);
    if (dos < 0 && prodos < 0) return false;
    d.dos_order = dos >= prodos;
    im.volume = "DOS33";
    return true;
}

// Finds the file system and order of the bytes the image holds (a track
// image decoded in DOS 3.3 order says so beforehand).
open_result detect(image& im, const unsigned char* head, std::size_t head_len) {
    bool dos_first = im.track_image && im.dev->dos_order;
    im.dev->offset = 0;
    im.dev->length = im.dev->size();
    if (head_len >= 64 && std::memcmp(head, "2IMG", 4) == 0) {
        if (!parse_two_img(im, head, dos_first)) return open_result::bad_header;
    } else if (!im.track_image) {
        detail::parse_diskcopy(im, head, head_len);
    }
    if (im.dev->length < 3 * Block_size) return open_result::not_image;
    // A 140K image may hold ProDOS in either order, or DOS 3.3; a 114K one
    // DOS 3.2; bigger ones are ProDOS in block order.
    const bool dos_size = im.dev->length == Dos_volume_bytes;
    if (try_prodos(im, dos_first && dos_size)) return open_result::ok;
    if (dos_size && try_prodos(im, !dos_first)) return open_result::ok;
    if (try_dos33(im)) return open_result::ok;
    return open_result::not_image;
}

bool is_gzip(const unsigned char* head, std::size_t n) {
    return n >= 2 && head[0] == 0x1F && head[1] == 0x8B;
}

// Finds the volume in an image whose bytes its device holds in memory.
std::unique_ptr<image> finish_memory(std::unique_ptr<image> im, open_result& result,
                                     bool archives = true) {
    const std::vector<unsigned char>* bytes = im->dev->held();
    if (detail::is_track_image(bytes->data(), bytes->size(), im->dev->size()) &&
        (result = detail::decode_tracks(*im)) != open_result::ok)
        return nullptr;
    bytes = im->dev->held();
    result = detect(*im, bytes->data(), bytes->size());
    // Tracks kept only as flux may be the ones that hold the catalog: say so
    // rather than call the image no disk at all.
    if (result == open_result::not_image && im->flux_tracks) result = open_result::flux_only;
    if (result == open_result::not_image && archives) return detail::open_disk_archive(*im, result);
    if (result != open_result::ok) return nullptr;
    return im;
}

// Inflates a gzip image's bytes: false (`result` bad_gzip) when damaged.
bool inflate_image(const std::vector<unsigned char>& packed, std::vector<unsigned char>& out,
                   open_result& result) {
    if (detail::inflate_gzip(packed.data(), packed.size(), out)) return true;
    result = open_result::bad_gzip;
    return false;
}

// The file's bytes, whole (at most Max_image_bytes).
bool read_whole(int fd, long long size, std::vector<unsigned char>& out) {
    out.resize(static_cast<std::size_t>(size));
    return io::pread_all(fd, out.data(), out.size(), 0);
}

} // namespace

std::unique_ptr<image> open_memory(std::vector<unsigned char> bytes, open_result& result) {
    auto im = std::make_unique<image>();
    if (is_gzip(bytes.data(), bytes.size())) {
        im->gzipped = true;
        std::vector<unsigned char> inflated;
        if (!inflate_image(bytes, inflated, result)) return nullptr;
        im->dev = memory_device(std::move(inflated));
    } else {
        if (static_cast<long long>(bytes.size()) > Max_image_bytes + (1 << 20)) {
            result = open_result::not_image;
            return nullptr;
        }
        im->dev = memory_device(std::move(bytes));
    }
    return finish_memory(std::move(im), result);
}

std::unique_ptr<image> open(const std::string& path, open_result& result, bool for_writing) {
    result = open_result::unreadable;
    // O_NONBLOCK: a FIFO is refused below rather than waited on for a writer
    // (a regular file reads the same either way).
    const int fd =
        ::open(path.c_str(), (for_writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat sb;
    unsigned char head[128];
    ssize_t got = -1;
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) ||
        (got = ::pread(fd, head, sizeof head, 0)) < 0) {
        ::close(fd);
        return nullptr;
    }
    auto im = std::make_unique<image>();
    // Gzip and track images are read whole, then opened in memory; a gzip
    // image opened for writing is compressed into its file again on store.
    const bool gzip = is_gzip(head, static_cast<std::size_t>(got));
    if (gzip || detail::is_track_image(head, static_cast<std::size_t>(got), sb.st_size)) {
        std::vector<unsigned char> whole;
        const bool too_big = sb.st_size > Max_image_bytes;
        if (too_big || (!gzip && for_writing) || !read_whole(fd, sb.st_size, whole)) {
            ::close(fd);
            if (too_big || for_writing)
                result = gzip ? open_result::bad_gzip : open_result::not_image;
            return nullptr;
        }
        if (!gzip || !for_writing) {
            ::close(fd);
            return open_memory(std::move(whole), result);
        }
        std::vector<unsigned char> inflated;
        if (!inflate_image(whole, inflated, result)) {
            ::close(fd);
            return nullptr;
        }
        im->gzipped = true;
        im->dev = gzip_device(std::move(inflated), fd);
        return finish_memory(std::move(im), result, false);
    }
    im->dev = file_device(fd, sb.st_size, for_writing);
    result = detect(*im, head, static_cast<std::size_t>(got));
    if (result == open_result::not_image && !for_writing)
        return detail::open_disk_archive(*im, result);
    if (result != open_result::ok) return nullptr;
    return im;
}

bool read_block(const image& im, unsigned block, unsigned char* out) {
    return block < im.total_blocks && im.dev->read_block(block, out);
}

bool write_block(image& im, unsigned block, const unsigned char* in) {
    return block < im.total_blocks && im.dev->write_block(block, in);
}

bool read_sector(const image& im, unsigned track, unsigned sector, unsigned char* out) {
    return im.dev->read_sector(track, sector, out);
}

bool write_sector(image& im, unsigned track, unsigned sector, const unsigned char* in) {
    return im.dev->write_sector(track, sector, in);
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
    im->dev = memory_device(std::move(bytes));
    return finish_memory(std::move(im), result, false);
}

unsigned word(const unsigned char* p) {
    return p[0] | p[1] << 8;
}

unsigned long triple(const unsigned char* p) {
    return p[0] | p[1] << 8 | static_cast<unsigned long>(p[2]) << 16;
}

} // namespace detail

} // namespace disk
