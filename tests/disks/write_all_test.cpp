// SPDX-License-Identifier: MIT
// Writing a whole buffer: through a descriptor that is not ready now and
// then, and giving up on one that never drains instead of waiting forever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/write_all.h"

namespace {

struct nonblocking_pipe {
    int fd[2] = {-1, -1};
    nonblocking_pipe() {
        EXPECT_EQ(::pipe(fd), 0);
        ::fcntl(fd[1], F_SETFL, ::fcntl(fd[1], F_GETFL) | O_NONBLOCK);
    }
    ~nonblocking_pipe() {
        ::close(fd[0]);
        ::close(fd[1]);
    }
};

TEST(WriteAll, WaitsForASlowReaderAndGivesUpOnOneThatNeverReads) {
    const std::string data(1 << 20, 'x'); // many times what a pipe holds
    {
        nonblocking_pipe p;
        std::size_t got = 0;
        std::thread reader([&] {
            char buf[4096];
            for (ssize_t n; (n = ::read(p.fd[0], buf, sizeof buf)) > 0;) {
                got += static_cast<std::size_t>(n);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        EXPECT_TRUE(io::write_all(p.fd[1], data.data(), data.size()));
        ::close(p.fd[1]);
        p.fd[1] = -1;
        reader.join();
        EXPECT_EQ(got, data.size());
    }
    {
        nonblocking_pipe p;
        EXPECT_FALSE(io::write_all(p.fd[1], data.data(), data.size()));
    }
}

} // namespace
