// SPDX-License-Identifier: MIT
// The archive decompressors on arbitrary bytes, reached directly (inside an
// archive the headers' CRCs keep most mutations away from them): the first
// byte picks LZW/1, LZW/2, bare squeeze or a squeezed file and the size
// asked for; output never passes that size.
#include <cstddef>
#include <cstdint>
#include <span>

#include "disks/codecs/unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const unsigned pick = data[0] & 3;
    const std::size_t want = (static_cast<std::size_t>(data[1]) << 8 | data[2]) * 4 + 1;
    const std::span<const unsigned char> in(data + 3, size - 3);
    std::size_t total = 0;
    const disk::sink_fn sink = [&](const unsigned char*, std::size_t n) {
        total += n;
        if (total > want) __builtin_trap();
        return true;
    };
    switch (pick) {
    case 0:
    case 1:
        disk::unpack::lzw(in, static_cast<int>(pick) + 1, want, sink);
        break;
    case 2:
        disk::unpack::unsqueeze(in, want, sink);
        break;
    default:
        disk::unpack::unsqueeze_file(in, want, sink);
        break;
    }
    return 0;
}
