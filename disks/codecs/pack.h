// SPDX-License-Identifier: MIT
// The packer of ShrinkIt archives: LZW/2 as ShrinkIt writes it, the
// stream the decoder in unpack.h reads back. Each 4K chunk (the last one
// padded with zeros) is run-length coded where that makes it shorter, then
// LZW coded where that does; the table goes on from chunk to chunk, is
// started again with a clear code when it is full, and also after a chunk
// stored without LZW, as the decoder expects.
#pragma once

#include <span>
#include <vector>

namespace disk::pack {

// The bytes of an LZW/2 thread holding `data`.
std::vector<unsigned char> lzw2(std::span<const unsigned char> data);

} // namespace disk::pack
