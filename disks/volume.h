// SPDX-License-Identifier: MIT
// Apple volumes as a disk-image drive sees them: a tree of directories and
// files with ProDOS file and aux types, dates and data forks, listed by
// directory and read file by file. What lies under a volume is the kind's own
// business: a block or sector device (image.h) under the ProDOS and
// DOS 3.3 volumes, or nothing but the records of a file archive.
//
// Adding a kind of image file:
//  - a device or container that yields 512-byte blocks or 256-byte sectors
//    (a disk image wrapped in another format, a track dump to decode): a
//    device (device.h) and a line in disk::open (image.cpp) that finds it;
//    every volume it opens is a block volume (volume.cpp), read by the
//    ProDOS and DOS 3.3 parts and written through their edits, which
//    store the device at commit.
//  - a tree of files with no blocks under it (a file archive): a class
//    deriving from volume in a file of its own, and a line in open_volume
//    (volume.cpp). Directory keys are the kind's own numbers (the top
//    one is root_key()); each entry gives name, file_type, aux_type,
//    directory, locked, eof and modified, and read_file its data fork.
// A kind is written when begin_edit (disks/edit.h) has a line for it;
// until then a drive on it is a write-protected disk.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disks/image.h"

namespace disk {

enum class volume_kind { prodos, dos33, nufx, binary2 };

class volume {
  public:
    volume() = default;
    volume(const volume&) = delete;
    volume& operator=(const volume&) = delete;
    virtual ~volume() = default;

    // The key of the top directory.
    virtual unsigned root_key() const = 0;
    // The entries of the directory with key `key`, in directory order.
    // False when it cannot be read at all; `damaged` is set when only part
    // of it could be.
    virtual bool list(unsigned key, std::vector<entry>& out, bool& damaged) const = 0;
    // Feeds the data fork of file `e` (an entry list gave) to `sink` in
    // pieces. False when it is damaged or `sink` said stop.
    virtual bool read_file(const entry& e, const sink_fn& sink) const = 0;
    // What the user is told when read_file of `e` failed: a sentence for a
    // notice.
    virtual const char* why_unreadable(const entry&) const { return "The file is damaged."; }
    // What the volume is: which line of begin_edit's table writes it.
    virtual volume_kind kind() const = 0;
    // False when what holds the volume is never written back, whatever its
    // kind: a track image, a 2IMG marked locked, the disk of a disk archive.
    virtual bool sealed() const { return false; }
    // True when begin_edit takes this volume: an edit of it may be begun
    // (the image file may still refuse it: no right to write, say).
    bool may_write() const;
};

// The volume the image file at `path` holds, of whichever kind reads it;
// nullptr, with the reason in `result`, when none does.
std::unique_ptr<volume> open_volume(const std::string& path, open_result& result);

// The ProDOS or DOS 3.3 volume on a block image already open (from a
// file, or from bytes in memory: a disk held inside an archive, say, whose
// image is marked locked and so never written).
std::unique_ptr<volume> block_volume(std::shared_ptr<const image> im);

// The same calls as for a bare block image.
inline unsigned root_key(const volume& v) {
    return v.root_key();
}
inline bool list(const volume& v, unsigned key, std::vector<entry>& out, bool& damaged) {
    out.clear();
    damaged = false;
    return v.list(key, out, damaged);
}
inline bool read_file(const volume& v, const entry& e, const sink_fn& sink) {
    return !e.directory && v.read_file(e, sink);
}

} // namespace disk
