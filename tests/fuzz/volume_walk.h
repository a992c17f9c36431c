// SPDX-License-Identifier: MIT
// Every directory (a few levels down) and every file of a volume read, on
// a budget, for the fuzz targets of the disk-image readers: each must give
// a result, never a crash, a hang or a read outside the image.
#pragma once

#include <cstddef>
#include <vector>

#include "disks/image.h"

namespace fuzz_support {

inline void walk(const disk::image& im, unsigned key, int depth, int& budget) {
    std::vector<disk::entry> es;
    bool damaged = false;
    if (!disk::list(im, key, es, damaged)) return;
    for (const disk::entry& e : es) {
        if (--budget < 0) return;
        if (e.directory) {
            if (depth < 6) walk(im, e.key, depth + 1, budget);
            continue;
        }
        std::size_t total = 0;
        disk::read_file(im, e, [&](const unsigned char* p, std::size_t n) {
            for (std::size_t i = 0; i < n; i += 97)
                total += p[i];
            return true;
        });
    }
}

inline void walk(const disk::image& im) {
    int budget = 2000;
    walk(im, disk::root_key(im), 0, budget);
}

} // namespace fuzz_support
