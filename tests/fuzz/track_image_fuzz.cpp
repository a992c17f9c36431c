// SPDX-License-Identifier: MIT
// The track-image reader (nibble and WOZ images) on arbitrary tracks: the
// first byte picks the kind, the rest is the file itself (0), the nibbles
// of every track of a .nib image (1), or the bit stream of the first tracks
// of a 5.25" (2) or 3.5" (3) WOZ 2 image. Decoding and every file of the
// volume found must give a result, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "disks/image.h"
#include "support/track_encoder.h"
#include "volume_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::vector<unsigned char> rest(data + 1, data + size);
    track_encoder::track t;
    for (unsigned char b : rest)
        t.push_back({b, 0});
    std::vector<unsigned char> file;
    switch (data[0] % 4) {
    case 0:
        file = rest;
        break;
    case 1:
        file = track_encoder::nibble_image(std::vector<track_encoder::track>(35, t), 6656);
        break;
    case 2:
        file = track_encoder::woz(2, {t});
        break;
    default:
        file = track_encoder::woz(2, {t, t}, 2);
        break;
    }
    disk::open_result r;
    auto im = disk::open_memory(std::move(file), r);
    if (im) fuzz_support::walk(*im);
    return 0;
}
