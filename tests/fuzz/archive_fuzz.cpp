// ShrinkIt and Binary II archives on arbitrary bytes, through the same
// door as every image (disk::open_memory): finding the archive, its
// records' headers, the tree their paths build and every member's bytes
// must give a result, never a crash, a hang or unbounded output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/archive.h"

namespace {

void walk(const disk::image& im, unsigned key, int depth, int& budget) {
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
            return n > 0 && p != nullptr && total <= static_cast<std::size_t>(disk::Max_image_bytes);
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    disk::open_result r;
    auto im = disk::open_memory(std::vector<unsigned char>(data, data + size), r);
    if (!im) return 0;
    int budget = 500;
    walk(*im, disk::root_key(*im), 0, budget);
    return 0;
}
