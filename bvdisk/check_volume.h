// SPDX-License-Identifier: MIT
// The consistency of a volume, from the blocks or sectors up: every
// block (sector) owned by one file or directory at most, the bit map
// marking those in use, directory entries that make sense, and every
// file readable to its end (an archive's CRCs checked on the way).
#pragma once

#include <string>
#include <vector>

namespace bvdisk {

// The problems found in the image or archive at `path`, one sentence
// each; false (with the one problem) when it cannot be opened at all.
bool check_volume(const std::string& path, std::vector<std::string>& problems);

} // namespace bvdisk
