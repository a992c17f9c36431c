// SPDX-License-Identifier: MIT
// The volume kinds an image file may hold, tried in turn, and the block
// volume: a ProDOS or DOS 3.3 file system over the blocks or sectors of a
// disk image.
#include "disks/volume.h"

#include "disks/archives/archive.h"

namespace disk {

namespace {

class blocks_volume final : public volume {
  public:
    explicit blocks_volume(std::shared_ptr<const image> im) : im_(std::move(im)) {}
    unsigned root_key() const override { return disk::root_key(*im_); }
    bool list(unsigned key, std::vector<entry>& out, bool& damaged) const override {
        return disk::list(*im_, key, out, damaged);
    }
    bool read_file(const entry& e, const sink_fn& sink) const override {
        return disk::read_file(*im_, e, sink);
    }
    volume_kind kind() const override {
        return im_->fs == file_system::prodos ? volume_kind::prodos : volume_kind::dos33;
    }
    // DOS 3.2's 13-sector disks are read, never written.
    bool sealed() const override {
        return im_->locked || im_->track_image ||
               im_->dev->track_sectors != static_cast<unsigned>(Dos_sectors);
    }

  private:
    std::shared_ptr<const image> im_;
};

std::unique_ptr<volume> open_block_volume(const std::string& path, open_result& result) {
    std::unique_ptr<image> im = open(path, result);
    return im ? block_volume(std::move(im)) : nullptr;
}

// Each kind says not_image for a file that is not of its kind; the first
// to claim a file decides.
using opener = std::unique_ptr<volume> (*)(const std::string& path, open_result& result);
constexpr opener Volume_kinds[] = {
    open_block_volume,
    open_archive_volume,
};

} // namespace

std::unique_ptr<volume> block_volume(std::shared_ptr<const image> im) {
    return std::make_unique<blocks_volume>(std::move(im));
}

std::unique_ptr<volume> open_volume(const std::string& path, open_result& result) {
    result = open_result::not_image;
    for (opener open_kind : Volume_kinds) {
        std::unique_ptr<volume> v = open_kind(path, result);
        if (v || result != open_result::not_image) return v;
    }
    return nullptr;
}

} // namespace disk
