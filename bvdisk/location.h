// SPDX-License-Identifier: MIT
// IMAGE[:PATH] on the command line, and what the subcommands see of a
// volume: its files and directories as items, found by path, listed and
// read. The only file that reads the disks library's entry fields, so a
// change there is a change here alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disks/volume.h"

namespace bvdisk {

// One file or directory of a volume.
struct item {
    std::string name;  // as the kind stores it
    std::string shown; // as AppleWorks shows it (case flags applied)
    unsigned file_type = 0;
    unsigned aux_type = 0;
    bool directory = false;
    bool locked = false;
    long long size = 0; // data fork bytes
    disk::date_time modified, created;
    unsigned key = 0;      // a directory's key, to list it
    unsigned dos_type = 0; // DOS 3.3 type byte
    disk::entry raw;       // what the library reads it by
    std::string path;      // find_item: the path to it, in the names as shown
};

// A volume open from an image file (or from bytes), with what it is.
struct opened_volume {
    std::unique_ptr<disk::volume> vol;
    bool dos33 = false;   // a DOS 3.3 file system: type letters, no directories
    bool archive = false; // a file archive (ShrinkIt, Binary II)
};

// Splits "IMAGE:PATH" at the first colon after which the part before
// names an existing file (so image names holding colons still work).
void split_location(const std::string& arg, std::string& image, std::string& path);

// Opens the volume the image file at `path` holds; false with a sentence
// in `why`.
bool open_location(const std::string& path, opened_volume& out, std::string& why);
// The same for bytes (an image or archive held in another), never written.
bool open_bytes(std::vector<unsigned char> bytes, opened_volume& out, std::string& why);

// A sentence for an open that failed.
const char* open_failure(disk::open_result r);

// The item that `path` ("DIR/FILE", "/" or "" for the top) names, its
// components matched as ProDOS matches names (letter case ignored), or as
// AppleWorks shows them; false with `why` when there is none.
bool find_item(const opened_volume& v, const std::string& path, item& out, std::string& why);

// The entries of directory `dir`; false when it cannot be read at all,
// `damaged` when only part of it could be.
bool list_items(const opened_volume& v, const item& dir, std::vector<item>& out, bool& damaged);

// The top directory as an item.
item top_item(const opened_volume& v);

// The same on a volume as an edit sees it (disk::edit::view()).
item top_item(const disk::volume& v);
bool find_item(const disk::volume& v, const std::string& path, item& out, std::string& why);
bool list_items(const disk::volume& v, const item& dir, std::vector<item>& out, bool& damaged);

// "DIR/SUB/NAME" as "DIR/SUB" and "NAME".
void split_parent(const std::string& path, std::string& parent, std::string& last);

// The whole data fork; false with `why` when it is damaged or larger than
// any file an image holds.
bool read_item(const opened_volume& v, const item& it, std::vector<unsigned char>& out,
               std::string& why);

// A date for listings and the report: "2026-12-04 17:30", or "".
std::string format_date(const disk::date_time& t);

} // namespace bvdisk
