// SPDX-License-Identifier: MIT
// The disk-image reader on arbitrary bytes: detection, every directory
// (a few levels down) and every file must give a result, never a crash,
// a hang or a read outside the image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "disks/image.h"
#include "volume_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    disk::open_result r;
    auto im = disk::open_memory(std::vector<unsigned char>(data, data + size), r);
    if (im) fuzz_support::walk(*im);
    return 0;
}
