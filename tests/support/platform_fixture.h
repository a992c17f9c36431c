// SPDX-License-Identifier: MIT
// Test helpers that need only the platform: temporary directory trees, a
// locked directory, the sample files, what the virtual screen shows, and a
// fresh platform for each case.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/pc_test.h"

namespace testing_support {

// A temporary directory, removed with everything in it at the end.
class temp_tree {
  public:
    temp_tree();
    ~temp_tree();
    temp_tree(const temp_tree&) = delete;
    temp_tree& operator=(const temp_tree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    void mkdir(const std::string& relative) const;
    void write(const std::string& relative, const std::string& content) const;
    bool exists(const std::string& relative) const;
    std::string read(const std::string& relative) const;

  private:
    std::string root_;
};

// Keeps anything from being created in or removed from a directory for
// its lifetime: the immutable flag where the file system has it (it binds
// root too), else taking away write permission (which binds everybody
// but root). held() is false when neither works here.
class locked_dir {
  public:
    explicit locked_dir(std::string path);
    ~locked_dir();
    locked_dir(const locked_dir&) = delete;
    locked_dir& operator=(const locked_dir&) = delete;

    bool held() const { return held_; }

  private:
    std::string path_;
    bool immutable_ = false;
    bool chmodded_ = false;
    bool held_ = false;
};

// The bytes of a sample file of the shared test data.
std::string sample(const std::string& name);

// The start of a platform test case: the test machine and console, and
// DOS as a new process finds it (drives from the environment, version 5.0,
// no critical-error handler).
void fresh_platform(int mode = 3);

// The text of screen row y from x1 to x2, for messages.
std::string screen_row(int y, int x1 = 1, int x2 = 80);

// The whole visible page, characters and attributes, to compare before and
// after a pop-up.
std::string screen_snapshot();

// True when `text` stands anywhere on the screen.
bool on_screen(const std::string& text);

} // namespace testing_support
