// A target file that is written beside its final name and put in place only
// when it is complete, so a failed or interrupted conversion never leaves a
// partial file and never harms a file that was there before.
#pragma once

#include <string>

namespace conv {

class target_file {
  public:
    target_file() = default;
    target_file(const target_file&) = delete;
    target_file& operator=(const target_file&) = delete;
    ~target_file() { discard(); }

    // Creates the hidden work file in the target's directory; false with
    // errno set when that cannot be done.
    bool open(const char* target);
    int fd() const { return fd_; }

    // Flushes the work file to the disk and renames it over the target;
    // false with errno set, and the work file removed, when any step fails.
    bool commit();

    // Removes the work file; the target stays as it was.
    void discard();

  private:
    std::string target_, work_;
    int fd_ = -1;
};

// True when `target` names the same file as the open `source_fd` (through a
// hard link or a symbolic link too).
bool same_file(int source_fd, const char* target);

} // namespace conv
