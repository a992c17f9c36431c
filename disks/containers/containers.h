// SPDX-License-Identifier: MIT
// Containers that hold a volume in another form than its sectors in a row:
// DiskCopy 4.2 (a header with checksums before the blocks) and the track
// images (.nib, .nb2, .woz) whose sectors are decoded from their nibbles.
// image.cpp asks these where the volume lies before it looks for a
// file system in it.
#pragma once

#include <cstddef>

#include "disks/image.h"

namespace disk::detail {

constexpr std::size_t Diskcopy_header = 84;

// Bytes of the volume at `offset`, from wherever the image holds them.
// False outside the volume or the file, or on a sector that did not decode.
bool read_raw(const image& im, long long offset, std::size_t n, unsigned char* out);

// A DiskCopy 4.2 header in the first `n` bytes of `im`: sets where the data
// lies and whether its checksum holds. False when it is no such header.
bool parse_diskcopy(image& im, const unsigned char* head, std::size_t n);

// Stores the checksum of the data as it is now in a DiskCopy image opened
// for writing. False when the host fails.
bool seal_diskcopy(image& im);

// Whether the first `n` bytes of a file of `size` bytes are a nibble or
// WOZ image.
bool is_track_image(const unsigned char* head, std::size_t n, long long size);

// Replaces the track image held whole in `im.inflated` by the volume its
// sectors make, marking those that did not decode, and marks the image
// as one that is never written.
open_result decode_tracks(image& im);

} // namespace disk::detail
