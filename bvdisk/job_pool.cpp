// SPDX-License-Identifier: MIT
#include "bvdisk/job_pool.h"

#include <chrono>

namespace bvdisk {

// Runs jobs on several threads and hands the results back in the order they were submitted. submit
// numbers each job and queues it, worker takes it through work_ into done_, and next_done gives
// out the next number in turn; m_ guards this shared state. submit blocks once 4 * workers + 16
// jobs are in flight (32 for 4 workers), so results must be collected while jobs are submitted.
// close lets queued jobs finish, while stop drops them.
job_pool::job_pool(unsigned workers, work_fn work)
    : work_(std::move(work)), window_(4 * static_cast<std::size_t>(workers) + 16) {
    for (unsigned i = 0; i < workers; ++i)
        threads_.emplace_back([this] { worker(); });
}

job_pool::~job_pool() {
    stop();
    for (std::thread& t : threads_)
        t.join();
}

bool job_pool::submit(job j) {
    std::unique_lock<std::mutex> lock(m_);
    const std::size_t size = j.data.size();
    room_cv_.wait(lock, [&] {
        // With no bytes pending, a job larger than Byte_window is let in alone; otherwise it would
        // wait for ever.
        return stopping_ ||
               (next_seq_ - next_out_ < window_ && (bytes_ == 0 || bytes_ + size <= Byte_window));
    });
    if (stopping_) return false;
    j.seq = next_seq_++;
    if (j.what == job::work::report_only) {
        done_.emplace(j.seq, std::move(j));
        done_cv_.notify_all();
    } else {
        bytes_ += size;
        todo_.push_back(std::move(j));
        todo_cv_.notify_one();
    }
    return true;
}

void job_pool::close() {
    std::lock_guard<std::mutex> lock(m_);
    closed_ = true;
    todo_cv_.notify_all();
    done_cv_.notify_all();
}

void job_pool::stop() {
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = closed_ = true;
    todo_.clear();
    todo_cv_.notify_all();
    done_cv_.notify_all();
    room_cv_.notify_all();
}

void job_pool::worker() {
    for (;;) {
        job j;
        {
            std::unique_lock<std::mutex> lock(m_);
            todo_cv_.wait(lock, [&] { return stopping_ || closed_ || !todo_.empty(); });
            if (todo_.empty()) {
                if (stopping_ || closed_) return;
                continue;
            }
            j = std::move(todo_.front());
            todo_.pop_front();
        }
        // Taken before the work, which may free the data; `bytes_` must fall by exactly what
        // submit added.
        const std::size_t size = j.data.size();
        work_(j);
        std::lock_guard<std::mutex> lock(m_);
        bytes_ -= size;
        room_cv_.notify_all();
        done_.emplace(j.seq, std::move(j));
        done_cv_.notify_all();
    }
}

// Returns 1 with a job, 0 when `wait_ms` runs out, and -1 when the pool is closed and drained, or
// stopping with the next job not done.
int job_pool::next_done(job& out, int wait_ms) {
    std::unique_lock<std::mutex> lock(m_);
    const auto ready = [&] {
        return done_.count(next_out_) || (closed_ && next_out_ == next_seq_) || stopping_;
    };
    if (!done_cv_.wait_for(lock, std::chrono::milliseconds(wait_ms), ready)) return 0;
    const auto it = done_.find(next_out_);
    if (it == done_.end()) return -1; // all out, or stopping
    out = std::move(it->second);
    done_.erase(it);
    ++next_out_;
    room_cv_.notify_all();
    return 1;
}

std::uint64_t job_pool::submitted() const {
    std::lock_guard<std::mutex> lock(m_);
    return next_seq_;
}

bool job_pool::closed() const {
    std::lock_guard<std::mutex> lock(m_);
    return closed_;
}

} // namespace bvdisk
