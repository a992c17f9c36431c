// SPDX-License-Identifier: MIT
// ShrinkIt and Binary II archives on arbitrary bytes, as a disk archive
// (disk::open_memory) and as a file archive: finding the archive, its
// records' headers, the tree their paths build, the disk it holds and
// every member's bytes must give a result, never a crash, a hang or
// unbounded output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "disks/archives/archive.h"

namespace {

template <typename V> void walk(const V& im, unsigned key, int depth, int& budget) {
    std::vector<disk::entry> es;
    bool damaged = false;
    if (!disk::list(im, key, es, damaged)) return;
    for (const disk::entry& e : es) {
        if (--budget < 0) return;
        if (e.directory) {
            if (depth < 8) walk(im, e.key, depth + 1, budget);
            continue;
        }
        std::size_t total = 0;
        disk::read_file(im, e, [&](const unsigned char* p, std::size_t n) {
            total += n;
            return n > 0 && p != nullptr &&
                   total <= static_cast<std::size_t>(disk::Max_image_bytes);
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    disk::open_result r;
    int budget = 500;
    if (auto im = disk::open_memory(bytes, r)) walk(*im, disk::root_key(*im), 0, budget);
    if (auto v = disk::open_archive_memory(bytes, r)) walk(*v, disk::root_key(*v), 0, budget);
    return 0;
}
