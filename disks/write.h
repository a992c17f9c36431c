// SPDX-License-Identifier: MIT
// The ProDOS kind of edit (disks/edit.h): changes to ProDOS volumes in
// image files. An edit works on a copy of the image file made beside it
// (same directory, same permissions) while it holds the image's lock;
// commit flushes the copy and renames it over the original, unless another
// program has written the original meanwhile, so a failure at any step
// leaves the image exactly as it was. A 2IMG header and whatever follows
// the volume data are carried over byte for byte, and a DiskCopy image
// gets the checksum of its new data. Track images, gzip images and images
// a 2IMG header marks locked are not written.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disks/edit.h"
#include "disks/edit/block_edit.h"
#include "disks/filesystems/prodos_bitmap.h"
#include "disks/image.h"

namespace disk {

bool valid_prodos_name(const std::string& name);

// The ProDOS name and file type a DOS name stands for, from the name as the
// user typed it: `.AWP` $1A, `.ADB` $19, `.ASP` $1B, `.GWP` $04 TXT give the
// type and leave the stem as the name; anything else is $06 BIN with its
// extension kept in the name. Letters, digits and periods stay (letters in
// upper case), anything else becomes a period, a name not starting with a
// letter gets an 'A' in front, and the name is cut to 15. AppleWorks files
// keep the typed name's lower-case letters as flags in the aux type.
new_file prodos_name_for(std::string_view typed, bool directory);

// Directory keys are key blocks; names are ProDOS names (prodos_name_for).
class prodos_edit final : public block_edit {
  public:
    // Makes the working copy of the image at `path`.
    write_result begin(const std::string& path);

    new_file name_for(std::string_view typed, bool directory) const override {
        return prodos_name_for(typed, directory);
    }
    write_result add_file(unsigned dir, const new_file& f,
                          const std::vector<unsigned char>& data) override;
    write_result make_dir(unsigned dir, const new_file& d, unsigned& key) override;
    write_result remove(unsigned dir, const std::string& name) override;
    write_result rename(unsigned dir, const std::string& name, const new_file& to) override;
    write_result set_access(unsigned dir, const std::string& name, bool locked) override;

  private:
    write_result flush() override;
    struct slot;
    write_result find(unsigned dir, const std::string& name, slot& s);
    write_result free_slot(unsigned dir, slot& s);
    write_result adjust_count(unsigned dir, int by);
    write_result free_file_blocks(const unsigned char* entry);

    block_map blocks_;
};

// A blank ProDOS volume of `blocks` blocks named `name`, written to `path`
// (which must not exist yet).
write_result format_prodos(const std::string& path, unsigned blocks, const std::string& name);

} // namespace disk
