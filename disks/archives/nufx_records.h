// SPDX-License-Identifier: MIT
// The parts of a ShrinkIt (NuFX) archive that its reader and its writer
// share. The master header (48 bytes): "NuFile" in alternating high bits,
// its CRC (of bytes 8 to 47), the record count, the archive's dates, the
// master version and, from version 2, the archive's length. Each record:
// "NuFX", the header's CRC (of everything from byte 6 to the end of the
// thread headers), the size of the attributes (up to the name length),
// the record version, the thread count, the file system and its path
// separator, the ProDOS access, type, aux type, storage type and dates,
// then the old in-record name, then 16 bytes a thread: class, format,
// kind, the CRC of its unpacked bytes (version 3), its unpacked and its
// stored length; the threads' bytes follow in that order. Numbers are
// little-endian; dates are second, minute, hour, year - 1900, day - 1,
// month - 1, a filler byte and the weekday (Sunday 1).
#pragma once

#include <string>
#include <vector>

#include "disks/archives/archive.h"

namespace disk::detail::nufx {

constexpr unsigned char Master_id[6] = {0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5}; // "NuFile"
constexpr unsigned char Record_id[4] = {0x4E, 0xF5, 0x46, 0xD8};             // "NuFX"
constexpr std::size_t Master_size = 48;
constexpr std::size_t Record_base = 58; // up to the option list's size
constexpr std::size_t Thread_size = 16;

enum : unsigned { Class_message = 0, Class_control = 1, Class_data = 2, Class_filename = 3 };
enum : unsigned { Kind_data_fork = 0, Kind_disk = 1, Kind_resource_fork = 2 };
enum : unsigned { Fs_prodos = 1, Fs_dos33 = 2 };

unsigned long dword(const unsigned char* p);
date_time nufx_date(const unsigned char* p);
// Writes `when` (year 0: now) as a ShrinkIt date, weekday and all.
void put_date(unsigned char* p, const date_time& when);

struct thread_header {
    unsigned cls, format, kind, crc;
    unsigned long eof, packed;
    long long offset; // of its bytes in the file
};

struct record {
    long long begin = 0;         // where the record starts
    long long end = 0;           // where the next record starts
    std::size_t header_size = 0; // attributes, in-record name and thread headers
    unsigned attrib = 0;         // the attributes' size, up to the name length
    bool header_ok = false;
    unsigned version = 0, fs_id = 0;
    char separator = 0;
    unsigned long access = 0, file_type = 0, aux_type = 0;
    unsigned storage = 0;
    date_time created, modified;
    std::string raw_name; // as stored: the filename thread's, or the in-record one
    int name_thread = -1; // the filename thread's index, if there is one
    std::string name;     // as shown: high bits of old archivers cleared, Mac OS Roman as UTF-8
    std::vector<thread_header> threads;
};

// Reads the record at `at`; false when no record can be read there.
bool read_record(const byte_source& src, long long at, record& r);

// The name as shown from the name as stored.
std::string shown_name(const std::string& raw);
std::vector<std::string> split_path(const std::string& name, char sep);

} // namespace disk::detail::nufx
