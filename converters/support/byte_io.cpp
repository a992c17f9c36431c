// SPDX-License-Identifier: MIT
#include "support/byte_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace conv {

// Moves bytes between descriptors or memory and the fixed buffers of reader and writer. Descriptor
// calls interrupted by a signal are repeated. The reader fetches a new buffer through refill,
// which stops asking the source after an end or error until rewind. The writer hands its bytes on
// through drain, and flush must come last to pass on what is still buffered.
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

bool fd_sink::write(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put = ::write(fd_, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take fewer bytes than offered; the loop goes on with the rest.
        data += put;
        size -= static_cast<std::size_t>(put);
        written_ += static_cast<std::uint64_t>(put);
    }
#ifdef __linux__
    constexpr std::uint64_t Writeback_step = 4 << 20;
    // Offsets are counted from this sink's first byte, which fits a new file written from its
    // start.
    if (early_writeback_ && written_ - started_ >= Writeback_step) {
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
    // Carried over from the previous buffer, so a $7F $7F pair split between two buffers is still
    // found.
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
    // Drops the bytes held, which refill has already examined if watching was on.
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

void writer::drain() {
    // Bytes laid out through room may run past the block: with Block + 100 used, one block is
    // written and 100 bytes move to the front.
    std::size_t n = std::min(used_, Block);
    // After a failure the sink is left alone, but the buffer still empties, so the loops in
    // put_across and flush end.
    if (n > 0 && !failed_ && !sink_.write(buf_.data(), n)) failed_ = true;
    std::memmove(buf_.data(), buf_.data() + n, used_ - n);
    used_ -= n;
}

void writer::put_across(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        if (used_ >= Block) drain();
        std::size_t n = std::min(size, Block - used_);
        std::memcpy(buf_.data() + used_, data, n);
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
