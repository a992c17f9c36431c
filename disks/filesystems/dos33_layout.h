// SPDX-License-Identifier: MIT
// The bytes of a DOS 3.3 disk as its reader and writer see them.
//
// The VTOC (track 17, sector 0): +$01/$02 the first catalog sector, +$03
// the DOS release, +$06 the volume number, +$27 the pairs a track/sector
// list holds (122), +$30 the track last allocated and +$31 the direction
// allocation went (+1 or -1), +$34 tracks (35), +$35 sectors a track
// (16; a DOS 3.2 disk has 13), +$36 bytes a sector (256), and from +$38
// the free-sector bit map, four bytes a track: the first byte holds
// sectors 15 (bit 7) to 8, the second 7 to 0, a set bit is free.
//
// A catalog sector: +$01/$02 the next catalog sector (track 0: the last),
// then 7 entries of 35 bytes from +$0B: +$00/$01 the first track/sector
// list (track 0: never used, the catalog ends there; $FF: deleted, the
// track kept in the name's last byte), +$02 the type (bit 7 locked: $00 T
// text, $01 I Integer BASIC, $02 A Applesoft, $04 B binary, $08 S, $10 R
// relocatable, $20 A', $40 B'), +$03 the name (30 bytes, high bit set,
// padded with blanks), +$21 the sectors the file uses (word, its lists
// included).
//
// A track/sector list: +$01/$02 the next list, +$05 the file's sector
// number of its first pair (word), from +$0C 122 pairs of track and
// sector; the pair 0/0 is a sector never written (a hole of a random-
// access text file), which reads as zeros. Track 0 is never allocated, so
// a track of 0 always ends a chain.
//
// Text files are high-bit ASCII with CR ($8D) ending lines, ended by the
// first zero; binary files start with their load address and length
// (words), BASIC programs with their length.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "disks/image.h"

namespace disk::dos33 {

constexpr unsigned Vtoc_track = 17;
constexpr unsigned Entries_per_sector = 7;
constexpr unsigned Entry_bytes = 35;
constexpr unsigned First_entry = 0x0B;
constexpr unsigned Name_bytes = 30;
constexpr unsigned Pairs_per_list = 122;
constexpr unsigned First_pair = 0x0C;
constexpr unsigned Bitmap = 0x38;
constexpr unsigned char Deleted = 0xFF;
constexpr unsigned char Locked = 0x80;

enum : unsigned char {
    Type_text = 0x00,
    Type_integer = 0x01,
    Type_applesoft = 0x02,
    Type_binary = 0x04,
    Type_relocatable = 0x10,
};

using sector_buf = std::array<unsigned char, Sector_size>;

// The disk as the file system sees it: sectors by track and DOS sector
// number, whatever order the image keeps them in.
struct sectors {
    unsigned tracks = Dos_tracks;
    unsigned per_track = Dos_sectors;
    std::function<bool(unsigned track, unsigned sector, unsigned char* out)> read;
    std::function<bool(unsigned track, unsigned sector, const unsigned char* in)> write;

    bool on_disk(unsigned t, unsigned s) const { return t < tracks && s < per_track; }
    unsigned index(unsigned t, unsigned s) const { return t * per_track + s; }
    unsigned count() const { return tracks * per_track; }
};

// The ProDOS type a DOS type byte (lock bit cleared) is shown as.
constexpr unsigned char prodos_type_of(unsigned char dos_type) {
    switch (dos_type) {
    case Type_text:
        return 0x04;
    case Type_integer:
        return 0xFA;
    case Type_applesoft:
        return 0xFC;
    case Type_binary:
        return 0x06;
    case Type_relocatable:
        return 0xFE;
    default:
        return 0x00;
    }
}

inline unsigned word(const unsigned char* p) {
    return p[0] | p[1] << 8;
}

inline void put_word(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// The name of a catalog entry as listed (high bits cleared, the blanks
// that pad it cut), and the 30 bytes that store `name`.
inline std::string name_of(const unsigned char* entry) {
    std::size_t len = Name_bytes;
    while (len > 0 && (entry[3 + len - 1] & 0x7F) == ' ')
        --len;
    std::string n;
    for (std::size_t i = 0; i < len; ++i)
        n += static_cast<char>(entry[3 + i] & 0x7F);
    return n;
}
inline void put_name(unsigned char* entry, const std::string& name) {
    for (std::size_t i = 0; i < Name_bytes; ++i)
        entry[3 + i] = static_cast<unsigned char>((i < name.size() ? name[i] : ' ') | 0x80);
}

// The file's data sectors, in order, as track << 8 | sector (0 for a hole),
// and its track/sector lists. False when a list leaves the disk, loops or
// reaches too far.
bool file_sectors(const sectors& d, unsigned key, std::vector<unsigned>& data,
                  std::vector<unsigned>* lists = nullptr);

} // namespace disk::dos33
