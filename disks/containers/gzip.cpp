// SPDX-License-Identifier: MIT
// Disks held in memory: a gzip image (RFC 1952: members of deflate data,
// each with a header and a CRC-32 and length trailer; members may follow
// one another) inflated whole, a track image's decoded sectors, the disk
// of a disk archive. A gzip image opened on a working copy takes writes
// in memory, and store() compresses the whole image into the copy again
// as one member.
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "common/positioned_io.h"
#include "disks/containers/containers.h"
#include "disks/device.h"

namespace disk {

namespace {

class memory_disk : public device {
  public:
    explicit memory_disk(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    long long size() const override { return static_cast<long long>(bytes_.size()); }
    const std::vector<unsigned char>* held() const override { return &bytes_; }
    bool read_raw(long long at, std::size_t n, unsigned char* out) const override {
        if (at < 0 || at + static_cast<long long>(n) > size()) return false;
        std::memcpy(out, bytes_.data() + at, n);
        return true;
    }

  protected:
    bool write_raw(long long at, std::size_t n, const unsigned char* in) override {
        if (at < 0 || at + static_cast<long long>(n) > size()) return false;
        std::memcpy(bytes_.data() + at, in, n);
        return true;
    }

    std::vector<unsigned char> bytes_;
};

class gzip_disk final : public memory_disk {
  public:
    gzip_disk(std::vector<unsigned char> inflated, int store_to)
        : memory_disk(std::move(inflated)), fd_(store_to) {}
    ~gzip_disk() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool writable() const override { return fd_ >= 0; }

  protected:
    bool put_down() override {
        std::vector<unsigned char> packed;
        if (!detail::deflate_gzip(bytes_.data(), bytes_.size(), packed)) return false;
        return io::pwrite_all(fd_, packed.data(), packed.size(), 0) &&
               ::ftruncate(fd_, static_cast<off_t>(packed.size())) == 0 && ::fsync(fd_) == 0;
    }

  private:
    int fd_;
};

} // namespace

std::unique_ptr<device> memory_device(std::vector<unsigned char> bytes) {
    return std::make_unique<memory_disk>(std::move(bytes));
}

std::unique_ptr<device> gzip_device(std::vector<unsigned char> inflated, int store_to) {
    return std::make_unique<gzip_disk>(std::move(inflated), store_to);
}

namespace detail {

bool inflate_gzip(const unsigned char* in, std::size_t n, std::vector<unsigned char>& out) {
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

bool deflate_gzip(const unsigned char* in, std::size_t n, std::vector<unsigned char>& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, static_cast<uLong>(n)) + 32);
    z.next_in = const_cast<unsigned char*>(in);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

} // namespace detail

} // namespace disk
