// SPDX-License-Identifier: MIT
// A target file that is written beside its final name and put in place only
// when it is complete, so a failed or interrupted conversion never leaves a
// partial file and never harms a file that was there before.
//
// Only a regular file the user may write is ever replaced; a symbolic link
// is written through to the file it names. Where the file system allows it
// the work file has no name until it is complete (O_TMPFILE), so even a
// converter killed by SIGKILL leaves nothing behind; elsewhere it is a
// hidden file that every catchable fatal signal removes.
#pragma once

#include <string>

namespace conv {

class target_file {
  public:
    enum class work_kind {
        unnamed_if_possible, // O_TMPFILE where the file system has it
        named,               // always a hidden file beside the target
    };

    target_file() = default;
    target_file(const target_file&) = delete;
    target_file& operator=(const target_file&) = delete;
    ~target_file() { discard(); }

    // Checks the target and creates the work file in the directory of the
    // file the target names; false with one line in `why` when the target
    // may not be replaced or the work file cannot be made.
    bool open(const char* target, std::string& why,
              work_kind kind = work_kind::unnamed_if_possible);
    int fd() const { return fd_; }
    bool unnamed() const { return unnamed_; }
    const std::string& path() const { return target_; } // the file that will be replaced

    // Flushes the work file to the disk and puts it in the target's place;
    // false with errno set, and the work file removed, when any step fails.
    bool commit();

    // Removes the work file; the target stays as it was.
    void discard();

  private:
    std::string target_, dir_, work_;
    int fd_ = -1;
    bool unnamed_ = false;
};

// True when `target` names the same file as the open `source_fd` (through a
// hard link or a symbolic link too).
bool same_file(int source_fd, const char* target);

} // namespace conv
