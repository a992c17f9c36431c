// SPDX-License-Identifier: MIT
// One way to change every kind of volume that is written: an edit. It
// begins on a working copy of the image or archive file (disks/edit/
// working_copy.h: the image's lock held, the copy beside it with its
// permissions), takes any number of changes, and either commits (the
// changes flushed into the copy, the copy renamed over the file unless
// another program wrote the file meanwhile) or is abandoned (the copy
// removed, the file as it was). So every guarantee of an image write (one
// writer at a time, redo or fail when the file changed, nothing half
// written, no copy left) holds for every kind by construction.
//
// Adding a writable kind: a class deriving from edit in a file of its own
// beside the kind's reader, and a line in the table of begin_edit
// (disks/edit/begin_edit.cpp): the volume_kind it writes, what begins an
// edit of a file holding one (on a working copy) and its naming rule.
// Its volumes then say may_write() true.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "disks/volume.h"

namespace disk {

enum class write_result {
    ok,
    read_only, // not a kind we write, a locked image, file or entry, or no right to write
    exists,    // the name is taken
    not_found, // no such entry, or not of the kind asked for
    not_empty, // a directory that still holds entries
    bad_name,  // not a name this kind can hold
    full,      // not enough free blocks or sectors
    dir_full,  // the directory (a ProDOS volume directory, a DOS 3.3 catalog) has no free entry
    damaged,   // the volume does not make sense where the change goes
    io_error,  // the host failed (disk full, a file size limit, ...)
    busy,      // another shell kept the image to itself for too long
    changed,   // another program wrote the image while the change was made
    refused,   // a file this kind does not hold (an AppleWorks file on a DOS 3.3 disk)
};

// A file or directory as a change names it: the name as the kind stores
// it (what name_for gives), its ProDOS file and aux type (a DOS 3.3 disk
// keeps the kin of its own type byte), its dates (year 0: now) and
// whether it is locked.
struct new_file {
    new_file() = default;
    new_file(std::string n, unsigned char type = 0x06, unsigned short aux = 0)
        : name(std::move(n)), file_type(type), aux_type(aux) {}

    std::string name;
    unsigned char file_type = 0x06;
    unsigned short aux_type = 0;
    date_time created;
    date_time modified;
    bool locked = false;
};

class edit {
  public:
    edit() = default;
    edit(const edit&) = delete;
    edit& operator=(const edit&) = delete;
    virtual ~edit() = default; // an edit not committed is abandoned

    // The volume as the changes so far left it: where a change finds the
    // directory and entry it works on (the file may have been rewritten
    // since it was listed), and where an added file reads back.
    virtual const volume& view() const = 0;

    // The name and type a file (or directory) made from the host or DOS
    // name `typed` gets on this kind: ProDOS rules on ProDOS volumes and
    // in ShrinkIt archives, DOS 3.3's on its disks.
    virtual new_file name_for(std::string_view typed, bool directory) const = 0;

    // In the directory with key `dir` (view().root_key() for the top):
    // a new file holding `data`; a new empty directory (its key in `key`;
    // read_only on a kind with no directories); an entry, by its stored
    // name, removed (a directory only when empty), renamed in place to
    // `to` (its name, and its type and aux type), locked or unlocked.
    virtual write_result add_file(unsigned dir, const new_file& f,
                                  const std::vector<unsigned char>& data) = 0;
    virtual write_result make_dir(unsigned dir, const new_file& d, unsigned& key) = 0;
    virtual write_result remove(unsigned dir, const std::string& name) = 0;
    virtual write_result rename(unsigned dir, const std::string& name, const new_file& to) = 0;
    virtual write_result set_access(unsigned dir, const std::string& name, bool locked) = 0;

    // Writes what is still held in memory into the working copy, flushes
    // it and puts it in the file's place: `changed` when the file is no
    // longer the one copied, and the file stays as the other program left it.
    virtual write_result commit() = 0;
};

// The name and type a file (or directory) made from `typed` gets in an
// edit of `v` (what its edit's name_for gives; ProDOS rules for a kind
// never written).
new_file name_for(const volume& v, std::string_view typed, bool directory);

// False when `v` is of a kind that holds no file of the type of `f` (an
// AppleWorks file on a DOS 3.3 disk), which add_file refuses: a caller
// may say so before it makes the file's data.
bool holds(const volume& v, const new_file& f);

// Begins an edit of the volume or archive in the image file at `path`.
// read_only for a kind that is never written (a track image, a disk
// archive, a 2IMG marked locked, an image file we may not write), busy when
// another writer kept the lock too long.
write_result begin_edit(const std::string& path, std::unique_ptr<edit>& out);

// One change made whole: begins an edit of the file at `path`, runs
// `change` on it and commits; when another program wrote the file
// meanwhile, the change is made once more on what the file holds then.
write_result edit_image(const std::string& path, const std::function<write_result(edit&)>& change);

} // namespace disk
