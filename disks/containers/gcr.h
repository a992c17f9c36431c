// SPDX-License-Identifier: MIT
// Sectors out of the nibbles of a floppy track, as the disk controller and
// the ROM's read routines find them: 16-sector 5.25" tracks (4-and-4
// address fields, 6-and-2 data fields of 256 bytes), the 13-sector tracks
// of DOS 3.2 and before (address fields marked D5 AA B5, 5-and-3 data
// fields of 256 bytes in 410 values) and 3.5" tracks of 8 to
// 12 sectors (6-and-2 address fields, data fields of 12 tag bytes and 512
// data bytes with three running checksums). A field whose marks, nibbles or
// checksum are wrong is not taken; every scan is bounded by the nibbles
// given, so a track of noise costs one pass over it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace disk::gcr {

constexpr int Sectors_525 = 16;
constexpr int Sectors_13 = 13;
constexpr int Tracks_525 = 35;
constexpr int Tracks_35 = 80;
constexpr int Max_sectors_35 = 12;

// The disk bytes that stand for the 6-bit values 0..63.
inline constexpr std::array<unsigned char, 64> Disk_bytes = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

// The disk bytes that stand for the 5-bit values 0..31 (13-sector disks).
inline constexpr std::array<unsigned char, 32> Disk_bytes_53 = {
    0xAB, 0xAD, 0xAE, 0xAF, 0xB5, 0xB6, 0xB7, 0xBA, 0xBB, 0xBD, 0xBE, 0xBF, 0xD6, 0xD7, 0xDA, 0xDB,
    0xDD, 0xDE, 0xDF, 0xEA, 0xEB, 0xED, 0xEE, 0xEF, 0xF5, 0xF6, 0xF7, 0xFA, 0xFB, 0xFD, 0xFE, 0xFF};

// The nibbles a controller reads from a circular track of `bit_count` bits
// (most significant bit of each byte first): a nibble ends at the first
// 1 bit after seven more, zeros between nibbles are passed over. It goes
// round the track twice so that a sector lying across the track's start is
// read whole once.
std::vector<unsigned char> nibbles_from_bits(const unsigned char* bits, std::size_t bit_count);

// A nibble image's track (its bytes are the nibbles), twice round.
std::vector<unsigned char> nibbles_twice(const unsigned char* track, std::size_t n);

// The 16 sectors of 5.25" track `track`, by physical sector number.
// Returns a bit per sector found and checked.
using sector_525 = std::array<unsigned char, 256>;
unsigned decode_525(const std::vector<unsigned char>& nibbles, unsigned track,
                    std::array<sector_525, Sectors_525>& out);

// The 13 sectors of 13-sector 5.25" track `track`, by the sector number
// of their address fields (DOS 3.2 numbers them in the order it uses them,
// interleaved on the track). A sector never written has no data field:
// DOS 3.2 formats only the address fields.
unsigned decode_525_13(const std::vector<unsigned char>& nibbles, unsigned track,
                       std::array<sector_525, Sectors_13>& out);

// The sectors of 3.5" track `track` of side `side` (512 data bytes each,
// tags dropped), by sector number below `sectors`. A bit per sector found.
using block_35 = std::array<unsigned char, 512>;
unsigned decode_35(const std::vector<unsigned char>& nibbles, unsigned track, unsigned side,
                   unsigned sectors, std::array<block_35, Max_sectors_35>& out);

// Sectors a 3.5" track holds: 12 on the outermost 16 tracks, one fewer for
// each next group of 16.
constexpr unsigned sectors_35(unsigned track) {
    return 12 - track / 16;
}

} // namespace disk::gcr
