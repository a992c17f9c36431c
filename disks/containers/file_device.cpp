// SPDX-License-Identifier: MIT
// A disk read from its image file where it lies (a plain image, or after a
// 2IMG or DiskCopy header). On a working copy, writes are kept in memory
// by 256-byte piece of the disk until store(), which writes the pieces
// that changed in as few runs as they make and flushes the file: a change
// costs the bytes it changes, whatever the size of the image. A floppy's
// image is read whole, once.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "common/positioned_io.h"
#include "disks/device.h"

namespace disk {

namespace {

class file_disk final : public device {
  public:
    file_disk(int fd, long long size, bool writable) : fd_(fd), size_(size), writable_(writable) {}
    ~file_disk() override { ::close(fd_); }

    long long size() const override { return size_; }
    int file() const override { return fd_; }
    bool writable() const override { return writable_; }

    bool read_raw(long long at, std::size_t n, unsigned char* out) const override {
        if (at < 0 || at + static_cast<long long>(n) > size_) return false;
        if (size_ <= Whole_read && whole_.empty()) {
            whole_.resize(static_cast<std::size_t>(size_));
            if (!io::pread_all(fd_, whole_.data(), whole_.size(), 0)) {
                whole_.clear();
                return false;
            }
        }
        if (!whole_.empty())
            std::memcpy(out, whole_.data() + at, n);
        else if (!io::pread_all(fd_, out, n, at))
            return false;
        const long long end = at + static_cast<long long>(n);
        if (changed_.empty() || end <= offset) return true;
        // The pieces written since, over what the file still holds.
        for (auto it = changed_.lower_bound((std::max(at, offset) - offset) / Piece);
             it != changed_.end() && offset + it->first * Piece < end; ++it) {
            const long long from = std::max(at, offset + it->first * Piece);
            const long long to = std::min(end, offset + (it->first + 1) * Piece);
            std::memcpy(out + (from - at), it->second.data() + (from - offset - it->first * Piece),
                        static_cast<std::size_t>(to - from));
        }
        return true;
    }

  protected:
    bool write_raw(long long at, std::size_t n, const unsigned char* in) override {
        if (at < 0 || at + static_cast<long long>(n) > size_) return false;
        if (at < offset) { // a header field: written at once
            whole_.clear();
            return io::pwrite_all(fd_, in, n, at);
        }
        const long long end = at + static_cast<long long>(n);
        for (long long k = (at - offset) / Piece; offset + k * Piece < end; ++k) {
            const long long start = offset + k * Piece;
            const long long from = std::max(at, start), to = std::min(end, start + Piece);
            auto it = changed_.find(k);
            if (it == changed_.end()) {
                it = changed_.emplace(k, piece{}).first;
                // A piece written only in part keeps the rest as it was.
                if ((from > start || to < start + Piece) &&
                    !read_raw(start, piece_length(start), it->second.data())) {
                    changed_.erase(it);
                    return false;
                }
            }
            std::memcpy(it->second.data() + (from - start), in + (from - at),
                        static_cast<std::size_t>(to - from));
        }
        return true;
    }

    bool put_down() override {
        std::vector<unsigned char> run;
        long long run_at = -1;
        auto flush = [&] {
            const bool ok = run.empty() || io::pwrite_all(fd_, run.data(), run.size(), run_at);
            run.clear();
            return ok;
        };
        for (const auto& [k, bytes] : changed_) {
            const long long start = offset + k * Piece;
            if (!run.empty() && run_at + static_cast<long long>(run.size()) != start && !flush())
                return false;
            if (run.empty()) run_at = start;
            run.insert(run.end(), bytes.begin(), bytes.begin() + piece_length(start));
        }
        if (!flush()) return false;
        changed_.clear();
        whole_.clear(); // read afresh from the file, which now holds the changes
        return ::fsync(fd_) == 0;
    }

  private:
    static constexpr long long Piece = Sector_size;
    // A floppy's image (a 5.25" disk, 2IMG or not) is read whole at the
    // first read: its sectors, scattered as DOS 3.3 puts a file's or as
    // the interleave puts a block's halves, then cost no call each.
    static constexpr long long Whole_read = 160 * 1024;
    using piece = std::array<unsigned char, Piece>;
    std::size_t piece_length(long long start) const {
        return static_cast<std::size_t>(std::min(Piece, size_ - start));
    }

    int fd_;
    long long size_;
    bool writable_;
    std::map<long long, piece> changed_;       // by piece number from the disk's first byte
    mutable std::vector<unsigned char> whole_; // the file, when it is a floppy's
};

} // namespace

std::unique_ptr<device> file_device(int fd, long long size, bool writable) {
    return std::make_unique<file_disk>(fd, size, writable);
}

} // namespace disk
