// SPDX-License-Identifier: MIT
// A new host file made whole before it has its name: written unnamed in
// its folder (or under a hidden work name where the file system has no
// unnamed files), then linked in under its name, which fails if the name
// is taken, or renamed over it when replacing is asked for. A run killed
// at any point leaves either no file or the whole one.
#pragma once

#include <string>
#include <vector>

namespace bvdisk {

class new_host_file {
  public:
    new_host_file() = default;
    new_host_file(const new_host_file&) = delete;
    new_host_file& operator=(const new_host_file&) = delete;
    new_host_file(new_host_file&& other) noexcept;
    new_host_file& operator=(new_host_file&& other) noexcept;
    ~new_host_file(); // not placed: removed

    // Starts the file in the folder `dirfd` (kept open by the caller until
    // place); false with errno.
    bool start(int dirfd);
    int fd() const { return fd_; }
    bool write(const void* data, std::size_t n);
    // Flushes it to the disk (before it is named, so a crash of the
    // machine cannot leave a name for an empty file).
    bool flush();
    // Gives it the name `name` in the folder
    // `dirfd` (on the same file system as the one it was started in).
    // False with errno: EEXIST when the name is taken and not `replace`.
    bool place(int dirfd, const std::string& name, bool replace);

  private:
    void drop();
    int fd_ = -1;
    int work_dir_ = -1;     // where a named work file lives (a dup), or -1
    std::string work_name_; // its name; empty for an unnamed file
};

// Removes the work files a killed run left in the folder `dirfd`.
void sweep_work_files(int dirfd);

// Writes `data` as the new file `name` in `dirfd` (flushed to the disk
// first when `durable`); false with errno.
bool write_host_file(int dirfd, const std::string& name, const std::vector<unsigned char>& data,
                     bool replace, bool durable);

} // namespace bvdisk
