// SPDX-License-Identifier: MIT
// A private directory for the fuzz targets that write image files, made
// once and removed when the fuzzer ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fuzz_support {

inline const std::string& work_dir() {
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/bivert-fuzz-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        dir = pattern;
        std::atexit([] { ::rmdir(dir.c_str()); });
    }
    return dir;
}

} // namespace fuzz_support
