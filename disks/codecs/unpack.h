// SPDX-License-Identifier: MIT
// The decompressors of Apple ][ archives: ShrinkIt's LZW/1 and LZW/2 (RLE
// and LZW over 4K chunks), Huffman squeeze (bare in a ShrinkIt thread, or a
// whole squeezed file with its own header in Binary II) and the CRC-16 both
// ShrinkIt checks use. Each works on bytes in memory, hands its output to a
// sink in pieces and stops at a fixed number of bytes, so damaged or
// hostile input gives false, never more output than was asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "disks/image.h"

namespace disk::unpack {

// CRC-16/XMODEM (polynomial 0x1021, high bit first) continued from `crc`.
std::uint16_t crc16(std::uint16_t crc, const unsigned char* p, std::size_t n);

// A ShrinkIt LZW thread (`version` 1 or 2) giving exactly `size` bytes.
// LZW/1 also checks the CRC its stream carries.
bool lzw(std::span<const unsigned char> in, int version, std::size_t size, const sink_fn& sink);

// A squeezed ShrinkIt thread: the tree, then the codes, with no header.
// False when the stream is damaged or would give more than `limit` bytes.
bool unsqueeze(std::span<const unsigned char> in, std::size_t limit, const sink_fn& sink);

// A whole squeezed file (magic, checksum, name, tree, codes), as Binary II
// holds them; its checksum is checked.
bool unsqueeze_file(std::span<const unsigned char> in, std::size_t limit, const sink_fn& sink);
// True when `in` starts as a squeezed file does.
bool is_squeezed_file(std::span<const unsigned char> in);

// A zlib stream giving exactly `size` bytes.
bool inflate(std::span<const unsigned char> in, std::size_t size, const sink_fn& sink);

} // namespace disk::unpack
