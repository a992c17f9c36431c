// SPDX-License-Identifier: MIT
// What every edit of a volume on a disk (ProDOS, DOS 3.3) shares: the
// working copy of the image file, locked; the image opened on the copy,
// its device taking writes; the view of the volume as the changes left
// it; and the commit that flushes what the kind still holds in memory,
// stores the device (the sectors that changed, a DiskCopy checksum, a gzip
// image compressed again) and renames the copy over the file. A kind
// derives from this and writes blocks or sectors through image().
#pragma once

#include <memory>
#include <string>

#include "disks/edit.h"
#include "disks/image.h"

namespace disk {

class working_copy;

class block_edit : public edit {
  public:
    ~block_edit() override; // an edit not committed is thrown away
    const volume& view() const override { return *view_; }
    write_result commit() override;
    // The image file at the path begin is given, already opened (by
    // begin_edit, finding its kind): begin checks that rather than open
    // the file again.
    void checked_on(std::shared_ptr<const image> opened) { opened_ = std::move(opened); }

  protected:
    block_edit();
    // Makes the working copy of the image at `path`, which must hold a
    // volume of `fs` on a disk that is written (read_only otherwise), and
    // opens it for writing.
    write_result begin_on(const std::string& path, file_system fs);
    // Writes what the kind keeps in memory (a bit map, say) to image().
    virtual write_result flush() { return write_result::ok; }
    image& im() { return *im_; }
    const image& im() const { return *im_; }

  private:
    std::unique_ptr<working_copy> copy_;
    std::shared_ptr<const image> opened_;
    std::shared_ptr<image> im_;
    std::unique_ptr<volume> view_;
};

} // namespace disk
