// SPDX-License-Identifier: MIT
// Containers that hold a volume in another form than its sectors in a row:
// gzip, DiskCopy 4.2 (a header with checksums before the blocks) and the
// track images (.nib, .nb2, .woz) whose sectors are decoded from their
// nibbles. image.cpp asks these where the volume lies before it looks for
// a file system in it.
#pragma once

#include <cstddef>
#include <vector>

#include "disks/image.h"

namespace disk::detail {

constexpr std::size_t Diskcopy_header = 84;

// A gzip stream inflated whole, at most Max_image_bytes (members that
// follow one another included); and bytes compressed as one member.
bool inflate_gzip(const unsigned char* in, std::size_t n, std::vector<unsigned char>& out);
bool deflate_gzip(const unsigned char* in, std::size_t n, std::vector<unsigned char>& out);

// A DiskCopy 4.2 header in the first `n` bytes of `im`: sets where the data
// lies on its device and whether its checksum holds. False when it is no
// such header.
bool parse_diskcopy(image& im, const unsigned char* head, std::size_t n);

// Whether the first `n` bytes of a file of `size` bytes are a nibble or
// WOZ image.
bool is_track_image(const unsigned char* head, std::size_t n, long long size);

// Replaces the track image held whole in memory by `im.dev` with a device
// holding the volume its sectors make, marking those that did not decode,
// and marks the image as one that is never written.
open_result decode_tracks(image& im);

} // namespace disk::detail
