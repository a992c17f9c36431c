// SPDX-License-Identifier: MIT
// The DOS 3.3 kind of edit (disks/edit.h): changes to DOS 3.3 volumes in
// image files, in DOS or ProDOS sector order, bare, in a 2IMG container
// or gzipped, on a working copy (disks/edit/block_edit.h). A volume has no
// directories (its catalog is the one key, 0), holds no AppleWorks file
// and takes names of up to 30 characters; text files ($04) are DOS text
// files (T), binary files ($06) binary files (B, the aux type their load
// address), BASIC programs A and I.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disks/edit/block_edit.h"
#include "disks/filesystems/dos33_catalog.h"
#include "disks/filesystems/dos33_vtoc.h"

namespace disk {

// The DOS 3.3 name and type a DOS name stands for: `.GWP` a text file
// named by the stem, `.AWP`, `.ADB`, `.ASP` their AppleWorks types (which
// an edit refuses), anything else a binary file keeping its extension in
// the name. Letters in upper case, a comma (which DOS commands take as a
// separator) or a control code a period, a name not starting with a
// letter gets an 'A' in front, and the name is cut to 30.
new_file dos33_name_for(std::string_view typed, bool directory);

// Whether a DOS 3.3 disk keeps a file of the type of `f`: text, binary and
// BASIC files, not AppleWorks files (ProDOS only) nor any other type.
bool dos33_holds(const new_file& f);

class dos33_edit final : public block_edit {
  public:
    // Makes the working copy of the image at `path` and reads its volume.
    write_result begin(const std::string& path);

    new_file name_for(std::string_view typed, bool directory) const override {
        return dos33_name_for(typed, directory);
    }
    write_result add_file(unsigned dir, const new_file& f,
                          const std::vector<unsigned char>& data) override;
    write_result make_dir(unsigned dir, const new_file& d, unsigned& key) override;
    write_result remove(unsigned dir, const std::string& name) override;
    write_result rename(unsigned dir, const std::string& name, const new_file& to) override;
    write_result set_access(unsigned dir, const std::string& name, bool locked) override;

  private:
    write_result flush() override; // the bit map into the VTOC
    write_result find(unsigned dir, const std::string& name, dos33::slot& s);

    dos33::sectors disk_;
    dos33::sector_map map_;
};

} // namespace disk
