// SPDX-License-Identifier: MIT
// Files made on the host under a folder the user named: every name made
// safe (no separator, no "." or "..", no control character, not hidden),
// and every folder on the way opened by descriptor without following a
// symbolic link, so nothing is ever written outside that folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bvdisk {

// `name` as one host file name: '/', NUL and control characters become
// '_', a leading '.' gets a '_' before it, an empty name is "_", and the
// name is cut to 255 bytes (keeping `keep_tail` bytes of its end, an
// extension, where it can).
std::string safe_host_name(std::string_view name, std::size_t keep_tail = 0);

// The host name of an entry: as AppleWorks shows it, made safe, with the
// extension a panel shows for its type ("NOTE.AWP"), for files extracted raw.
std::string host_name_for(const std::string& shown, unsigned file_type, bool directory);

// A folder to make files in, and the folders under it.
class host_tree {
  public:
    host_tree() = default;
    host_tree(const host_tree&) = delete;
    host_tree& operator=(const host_tree&) = delete;
    ~host_tree();

    // Opens (making it when `make`) the folder at `root`; false with errno.
    bool open(const std::string& root, bool make);
    int root_fd() const { return root_; }

    // The descriptor of the folder `parts` (safe names) under the root,
    // made on the way; -1 with errno (ENOTDIR where a part is a file or a
    // symbolic link). The caller closes it; `parts` empty gives a dup of the root.
    int open_dir(const std::vector<std::string>& parts) const;

  private:
    int root_ = -1;
};

} // namespace bvdisk
