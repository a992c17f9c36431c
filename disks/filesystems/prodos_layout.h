// SPDX-License-Identifier: MIT
// The bytes of ProDOS directories, entries and index blocks as the writer
// puts them down: the layout constants and the little-endian fields of an
// entry. Shared by the parts of the ProDOS writer only.
#pragma once

#include <array>
#include <cstring>
#include <ctime>
#include <string>

#include "common/ascii.h"
#include "disks/image.h"

namespace disk::prodos {

constexpr unsigned Entry_length = 0x27;
constexpr unsigned Entries_per_block = 0x0D;
constexpr unsigned Volume_key = 2;
constexpr unsigned char Access_all = 0xE3;     // destroy, rename, backup, write, read
constexpr unsigned char Access_changes = 0xC2; // destroy, rename, write: what a lock takes away
constexpr unsigned long Max_eof = 0xFFFFFF;

using block_buf = std::array<unsigned char, Block_size>;

inline void put_word(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void put_triple(unsigned char* p, unsigned long v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
}

inline void put_index(unsigned char* index, unsigned i, unsigned block) {
    index[i] = static_cast<unsigned char>(block);
    index[256 + i] = static_cast<unsigned char>(block >> 8);
}

// A date and time as ProDOS keeps them (the year's last two digits: years
// 2000-2039 as 0-39); year 0 stands for now.
inline void put_date(unsigned char* p, date_time t) {
    if (t.year == 0) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        t = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
    }
    put_word(p, static_cast<unsigned>(t.year % 100) << 9 | static_cast<unsigned>(t.month) << 5 |
                    static_cast<unsigned>(t.day));
    p[2] = static_cast<unsigned char>(t.minute);
    p[3] = static_cast<unsigned char>(t.hour);
}

inline void put_now(unsigned char* p) {
    put_date(p, {});
}

inline void put_name(unsigned char* entry, unsigned storage, const std::string& name) {
    entry[0] = static_cast<unsigned char>(storage << 4 | name.size());
    std::memset(entry + 1, 0, 15);
    std::memcpy(entry + 1, name.data(), name.size());
}

// True when the entry holds `name` (upper case), its letters in either case.
inline bool same_name(const unsigned char* entry, const std::string& name) {
    const unsigned len = entry[0] & 0x0F;
    if (len != name.size()) return false;
    for (unsigned i = 0; i < len; ++i)
        if (ascii::upper(static_cast<char>(entry[1 + i])) != name[i]) return false;
    return true;
}

} // namespace disk::prodos
