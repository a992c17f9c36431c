// SPDX-License-Identifier: MIT
// The image drive's own parts, shared by the files of platform/dos/image/:
// the volumes kept open (image_volumes.cpp), the drive itself
// (image_drive.cpp), its changes through the disks library's edit
// interface (image_write.cpp) and the stage a converter works in
// (image_stage.cpp, declared in dos_internal.h for the runner).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disks/volume.h"
#include "platform/dos/dos_internal.h"

namespace dos::detail {

// The volume in the image file at `path` (its stat in `sb`), opened
// read-only and kept while its size and modification time stay; nullptr
// when it is not one we read.
std::shared_ptr<const disk::volume> image_at(const std::string& path, const struct stat& sb);
// The entry that the host-like components name on an image drive (the root
// directory for none). Sets errno and returns false when there is none.
bool image_entry(int drive, const std::vector<std::string>& comps,
                 std::shared_ptr<const disk::volume>& im, disk::entry& out);
// The same in the image `im` (a working copy being edited, say).
bool entry_in(const disk::volume& im, const std::vector<std::string>& comps, disk::entry& out);
// The listing of directory `dir` (the image file's path, then components).
std::shared_ptr<listing> scan_image(const std::string& dir, int drive, const struct stat& sb);
// The host-like name of an image entry: its name (an AppleWorks file's in
// the letter case its aux type gives) made safe for a path, with an
// extension from its type.
std::string image_host_name(const disk::entry& e);
// What tells an image entry from another file later given its name (one
// an emulator deleted and made again, say): its key block, length, dates
// and type. Never all zero.
file_key image_file_key(const disk::entry& e);
// The host-like name a file made in the image directory `dir` under the
// host name `host` ends up with (see image_add_file): what an alias given
// for it belongs to. A file there of the same ProDOS name and type, which
// it would replace, keeps its own letter case. Empty when no file made
// there shows with the extension `host` has.
std::string image_host_name_for(const resolved& dir, std::string_view host);
// True when a file made in a disk image under the path `r` would be listed
// under the extension it was asked for: a DOS kind (a .TXT, say) would be
// a ProDOS binary file that no panel lists, so none is made.
bool image_lists_new_file(const resolved& r);
// Why the volume of `r` holds no file of the kind made under the path `r`
// (an AppleWorks file on a DOS 3.3 disk): a sentence for the notice, or
// nullptr when it holds one.
const char* image_refuses_new_file(const resolved& r);

// Changes inside disk-image drives, for the DOS file services: 0 or -1
// with errno, as the host calls they stand for.
int image_mkdir(const resolved& r);
int image_remove(const resolved& r); // a file, or an empty directory
// `recase` when only the letter case changes: the name keeps its DOS name.
int image_rename(const resolved& from, const resolved& to, bool recase);
// A new file in the image holding the bytes of `host_file`; `replace`
// removes the entry of that name first, in the same change.
int image_add_file(const resolved& r, const std::string& host_file, bool replace);

} // namespace dos::detail
