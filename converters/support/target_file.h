// SPDX-License-Identifier: MIT
// A target file that is written beside its final name and put in place only
// when it is complete, so a failed or interrupted conversion never leaves a
// partial file and never harms a file that was there before.
//
// An existing target is replaced only when asked for, and then only a
// regular file the user may write; a symbolic link given as the target is
// always refused, so nothing is ever written through one. The check holds
// until the end: the finished file is put in place without replacing a
// file that appeared meanwhile. Where the file system allows it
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

    enum class if_exists {
        refuse,  // the target must not exist (checked again as it is put in place)
        replace, // an existing regular file is replaced
    };

    target_file() = default;
    target_file(const target_file&) = delete;
    target_file& operator=(const target_file&) = delete;
    ~target_file() { discard(); }

    // Checks the target and creates the work file in its directory; false
    // with one line in `why`, naming the target as given ("T exists",
    // "T: is a directory"), when the target may not be written or the work
    // file cannot be made.
    bool open(const char* target, std::string& why, work_kind kind = work_kind::unnamed_if_possible,
              if_exists existing = if_exists::refuse);
    int fd() const { return fd_; }
    bool unnamed() const { return unnamed_; }
    const std::string& path() const { return target_; }

    // Flushes the work file to the disk and puts it in the target's place;
    // false with errno set, and the work file removed, when any step fails
    // (EEXIST: a target that may not be replaced appeared meanwhile).
    bool commit();

    // Removes the work file; the target stays as it was.
    void discard();

  private:
    std::string target_, dir_, work_;
    int fd_ = -1;
    bool unnamed_ = false;
    bool replace_ = false;
};

// True when `target` names the same file as the open `source_fd` (through a
// hard link or a symbolic link too).
bool same_file(int source_fd, const char* target);

} // namespace conv
