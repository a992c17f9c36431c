// SPDX-License-Identifier: MIT
// The working copy under an edit of a volume on a disk, and its commit.
#include "disks/edit/block_edit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "disks/edit/working_copy.h"
#include "disks/volume.h"

namespace disk {

block_edit::block_edit() : copy_(std::make_unique<working_copy>()) {}

block_edit::~block_edit() {
    view_.reset(); // closed before the copy goes
    im_.reset();
}

namespace {

// A volume of `fs` on a disk that is written.
bool written(const image& im, file_system fs) {
    return im.fs == fs && !im.locked && !im.track_image;
}

} // namespace

write_result block_edit::begin_on(const std::string& path, file_system fs) {
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real)) return write_result::not_found;
    open_result r;
    std::shared_ptr<const image> original = std::move(opened_);
    if (!original) original = open(real, r);
    if (!original) return write_result::damaged;
    if (!written(*original, fs)) return write_result::read_only;
    original.reset();
    struct stat sb;
    if (::stat(real, &sb) != 0) return write_result::io_error;
    if (::access(real, W_OK) != 0 || !(sb.st_mode & 0222)) return write_result::read_only;

    const ignore_sigxfsz guard;
    const write_result made = copy_->make(real);
    if (made != write_result::ok) return made;
    // The copy opened for writing; the original never is. It holds the
    // file as the lock found it, which another program may have replaced
    // since the check.
    im_ = open(copy_->path(), r, true);
    if (!im_ || !im_->dev->writable()) return write_result::io_error;
    if (!written(*im_, fs)) return write_result::read_only;
    view_ = block_volume(im_);
    return write_result::ok;
}

write_result block_edit::commit() {
    if (!im_) return write_result::io_error;
    const ignore_sigxfsz guard;
    const write_result flushed = flush();
    if (flushed != write_result::ok) return flushed;
    if (!im_->dev->store()) return write_result::io_error;
    view_.reset();
    im_.reset();
    return copy_->put_in_place();
}

} // namespace disk
