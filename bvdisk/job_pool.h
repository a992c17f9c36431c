// SPDX-License-Identifier: MIT
// The workers of an export: jobs go in in the walk's order, are worked on
// by N threads at once, and come out again in the walk's order, so what
// is written (targets, report lines) is the same whatever N. At most a
// window of jobs is between going in and coming out, and the files' bytes
// waiting or being worked on stay under Byte_window (or one file's, when a
// single file is larger), so memory is bounded by the largest file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "bvdisk/job.h"

namespace bvdisk {

constexpr std::size_t Byte_window = 32u << 20;

class job_pool {
  public:
    using work_fn = std::function<void(job&)>;
    job_pool(unsigned workers, work_fn work);
    job_pool(const job_pool&) = delete;
    job_pool& operator=(const job_pool&) = delete;
    ~job_pool();

    // Hands over a job (its seq is given here); waits while the window is
    // full. False once the pool is stopping.
    bool submit(job j);
    // No more jobs will come.
    void close();
    // Stops: jobs not started are dropped, running ones finish.
    void stop();

    // The next job in order, waiting up to `wait_ms`: 1 when one is given,
    // 0 on a timeout, -1 when every job has come out.
    int next_done(job& out, int wait_ms);

    std::uint64_t submitted() const;
    bool closed() const;

  private:
    void worker();

    work_fn work_;
    std::size_t window_;
    mutable std::mutex m_;
    std::condition_variable todo_cv_, done_cv_, room_cv_;
    std::deque<job> todo_;
    std::map<std::uint64_t, job> done_;
    std::uint64_t next_seq_ = 0, next_out_ = 0;
    std::size_t bytes_ = 0; // of the jobs given and not yet worked on
    bool closed_ = false, stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace bvdisk
