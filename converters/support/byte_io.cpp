// SPDX-License-Identifier: MIT
#include "support/byte_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace conv {

long fd_source::read(unsigned char* buf, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(fd_, buf, size);
        if (got >= 0) return static_cast<long>(got);
        if (errno != EINTR) return -1;
    }
}

bool fd_source::rewind() {
    return ::lseek(fd_, 0, SEEK_SET) == 0;
}

namespace {

// What a write past the page cache is aligned to: a page covers the
// logical block size of the disks it meets.
constexpr std::uint64_t Direct_alignment = 4096;

bool Aligned(std::uint64_t value) {
    return value % Direct_alignment == 0;
}

// A file is written past the page cache only from here on: each such write
// waits for the disk, which would make a small file slower to write for
// little time saved copying, where a large one's writes overlap the flush of
// its first megabytes.
constexpr std::uint64_t Direct_from = 8 << 20;

} // namespace

fd_sink::fd_sink(int fd, bool early_writeback)
    : fd_(fd), early_writeback_(early_writeback),
      direct_(early_writeback ? direct::later : direct::off) {
#ifndef __linux__
    direct_ = direct::off;
#endif
}

void fd_sink::set_direct(bool on) {
#ifdef __linux__
    int flags = ::fcntl(fd_, F_GETFL);
    bool done = flags >= 0 && ::fcntl(fd_, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
    if (on && done) {
        // What went through the page cache so far goes to the disk meanwhile.
        ::sync_file_range(fd_, static_cast<off_t>(started_),
                          static_cast<off_t>(written_ - started_), SYNC_FILE_RANGE_WRITE);
        direct_ = direct::on;
        return;
    }
#else
    (void)on;
#endif
    direct_ = direct::off;
    started_ = written_;
}

bool fd_sink::write(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        bool aligned =
            Aligned(reinterpret_cast<std::uintptr_t>(data)) && Aligned(size) && Aligned(written_);
        if (direct_ == direct::later && written_ >= Direct_from && aligned) set_direct(true);
        if (direct_ == direct::on && !aligned) set_direct(false);
        ssize_t put = ::write(fd_, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            if (errno == EINVAL && direct_ == direct::on) { // the flag was taken, the write is not
                set_direct(false);
                continue;
            }
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
        written_ += static_cast<std::uint64_t>(put);
    }
#ifdef __linux__
    constexpr std::uint64_t Writeback_step = 4 << 20;
    if (early_writeback_ && direct_ != direct::on && written_ - started_ >= Writeback_step) {
        // Only a hint: the flush at the end still makes the file durable.
        ::sync_file_range(fd_, static_cast<off_t>(started_),
                          static_cast<off_t>(written_ - started_), SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
#endif
    return true;
}

long memory_source::read(unsigned char* buf, std::size_t size) {
    std::size_t n = size < left_ ? size : left_;
    if (n > 0) std::memcpy(buf, next_, n);
    next_ += n;
    left_ -= n;
    return static_cast<long>(n);
}

bool reader::refill() {
    if (at_end_ || failed_) return false;
    long got = source_.read(buf_.data(), buf_.size());
    if (got < 0) failed_ = true;
    if (got <= 0) {
        at_end_ = true;
        return false;
    }
    next_ = 0;
    end_ = static_cast<std::size_t>(got);
    if (watching_ && !high_bit_) look_for_bit_7(end_);
    return true;
}

void reader::look_for_bit_7(std::size_t size) {
    unsigned char prev = last_;
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char c = buf_[i];
        if (c & 0x80) {
            high_bit_ = true;
            return;
        }
        if (c == 0x7F && prev == 0x7F) seven_bit_marks_ = true;
        prev = c;
    }
    last_ = prev;
}

bool reader::lost_bit_7() {
    next_ = end_;
    while (refill()) {}
    return watching_ && !failed_ && !high_bit_ && seven_bit_marks_;
}

bool reader::rewind() {
    if (!source_.rewind()) return false;
    next_ = end_ = 0;
    offset_ = 0;
    failed_ = at_end_ = false;
    high_bit_ = seven_bit_marks_ = false;
    last_ = 0;
    return true;
}

writer::writer(byte_sink& sink)
    : sink_(sink), block_(sink.block_size() ? sink.block_size() : Block),
      pages_(std::make_unique_for_overwrite<page[]>((block_ + Most_room) / sizeof(page))),
      bytes_(pages_[0].bytes) {}

void writer::drain() {
    std::size_t n = std::min(used_, block_);
    if (n > 0 && !failed_ && !sink_.write(bytes_, n)) failed_ = true;
    std::memmove(bytes_, bytes_ + n, used_ - n);
    used_ -= n;
}

void writer::put_across(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        if (used_ >= block_) drain();
        std::size_t n = std::min(size, block_ - used_);
        std::memcpy(bytes_ + used_, data, n);
        used_ += n;
        data += n;
        size -= n;
    }
}

bool writer::flush() {
    while (used_ > 0)
        drain();
    return !failed_;
}

} // namespace conv
