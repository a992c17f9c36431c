// SPDX-License-Identifier: MIT
// Standard input when it is a pipe or a terminal: read as it comes, and
// kept in an unnamed temporary file as well, so that a converter that reads
// its source twice can start again. The copy is bounded: past
// Piped_source_limit bytes nothing more is kept and rewind() fails (a file
// that big is given by name).
#pragma once

#include <cstdint>

#include "support/byte_io.h"

namespace conv {

inline constexpr std::uint64_t Piped_source_limit = 256ull << 20;

class piped_source final : public byte_source {
  public:
    explicit piped_source(int fd, std::uint64_t limit = Piped_source_limit)
        : fd_(fd), limit_(limit) {}
    piped_source(const piped_source&) = delete;
    piped_source& operator=(const piped_source&) = delete;
    ~piped_source() override;

    long read(unsigned char* buf, std::size_t size) override;
    bool rewind() override;
    // The copy grew past the limit (or could not be made): no rewind.
    bool gave_up() const { return !keeping_; }

  private:
    void keep(const unsigned char* data, std::size_t size);

    int fd_;
    std::uint64_t limit_;
    int copy_ = -1;          // the temporary file, once something was read
    std::uint64_t kept_ = 0; // bytes in it
    std::uint64_t next_ = 0; // the next byte read() gives
    bool keeping_ = true;
};

// True when `fd` can be read again from the start by seeking.
bool seekable(int fd);

} // namespace conv
