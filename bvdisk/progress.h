// SPDX-License-Identifier: MIT
// The status line of a long run on a terminal: files done of those found,
// containers, bytes, rate and time left, redrawn in place on standard
// error at most a few times a second, and cleared before anything else is
// written there.
#pragma once

#include <chrono>
#include <cstdint>

namespace bvdisk {

struct progress_figures {
    std::uint64_t done = 0, found = 0;
    long long containers = 0, bytes = 0;
    bool walk_finished = false;
};

class progress_line {
  public:
    // Shown only when standard error is a terminal and `wanted`.
    explicit progress_line(bool wanted);
    void update(const progress_figures& f, bool now = false);
    void clear();
    bool shown() const { return on_; }

  private:
    bool on_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

} // namespace bvdisk
