// SPDX-License-Identifier: MIT
// One file found by an export: what the walk knows of it, and what a
// worker made of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bvdisk/host_files.h"
#include "bvdisk/report.h"

namespace bvdisk {

struct job {
    enum class work { report_only, convert, raw };
    std::uint64_t seq = 0;
    work what = work::report_only;
    record rec;                       // filled in as far as the walk knows
    std::string converter;            // the program's path, for convert
    std::vector<unsigned char> data;  // the file's bytes; freed once done
    std::vector<std::string> out_dir; // safe folder names under DIR
    std::string out_name;             // the target's safe name
    bool container = false;           // a container's own line (counted apart)
    new_host_file made;               // the finished target, not yet named
    bool interrupted = false;         // the converter was stopped: not done
};

} // namespace bvdisk
