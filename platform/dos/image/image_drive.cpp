// SPDX-License-Identifier: MIT
// A drive over an Apple volume in an image file (disks/volume.h): listings
// read from the volume's directories and judged by the image file,
// converters given private copies (image_stage), and changes made as edits
// of the image (image_write.cpp); a volume of a kind that is never
// written is a write-protected disk.
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "disks/volume.h"
#include "platform/dos/dos_drive.h"
#include "platform/dos/image/image_internal.h"

namespace dos::detail {

namespace {

class image_drive final : public drive {
  public:
    using drive::drive;

    bool ready(const struct stat& sb) override { return image_at(root(), sb) != nullptr; }

    // A directory inside an image was read to resolve it.
    bool may_enter(const resolved&) const override { return true; }

    bool host_file(const resolved&, std::string&) const override {
        errno = EROFS; // no host file stands for it
        return false;
    }

    // No host file stands for it: the entry is known by its DOS path on the
    // drive, and changes with the image file.
    bool examine(const resolved& r, file_facts& out) const override {
        struct stat isb;
        if (!r.exists || ::stat(root().c_str(), &isb) != 0) {
            errno = ENOENT;
            return false;
        }
        out.regular = !r.is_dir;
        out.size = r.size;
        out.dev = ~static_cast<unsigned long long>(r.drive);
        out.ino = std::hash<std::string>{}(ascii::upper(dos_full_path(r.drive, r.dos)));
        out.changed_ns =
            static_cast<long long>(isb.st_ctim.tv_sec) * 1'000'000'000LL + isb.st_ctim.tv_nsec;
        return true;
    }

    // A file made in a disk image gets a ProDOS name, and with it another
    // host-like name.
    std::string name_made_for(const resolved& dir, std::string_view host) const override {
        return image_host_name_for(dir, host);
    }

    int make_dir(const resolved& r) override { return writable() ? image_mkdir(r) : -1; }
    int remove_dir(const resolved& r) override { return writable() ? image_remove(r) : -1; }
    int remove_file(const resolved& r) override { return writable() ? image_remove(r) : -1; }
    int rename(const resolved& from, const resolved& to, bool recase) override {
        return writable() ? image_rename(from, to, recase) : -1;
    }

    // A file to be made in a volume never written is refused before the
    // converter runs.
    bool stand_in(const resolved& r, image_stage& stage, std::string& host) override {
        return (r.exists || writable()) && stage.stand_in(r, host);
    }
    bool may_change() const override { return writable(); }

  protected:
    // A directory inside the image changes with the image file.
    const std::string& watched(const std::string&) const override { return root(); }
    bool watchable(const struct stat&) const override { return true; }
    std::shared_ptr<listing> scan(const std::string& dir, const struct stat& sb) override {
        return scan_image(dir, letter(), sb);
    }

  private:
    // False, with errno set, when the volume is of a kind never written.
    bool writable() const {
        struct stat sb;
        std::shared_ptr<const disk::volume> v;
        if (::stat(root().c_str(), &sb) != 0 || !(v = image_at(root(), sb))) {
            errno = EIO;
            return false;
        }
        if (v->may_write()) return true;
        errno = EROFS;
        return false;
    }
};

} // namespace

const drive_kind disk_image_drive = {
    [](const std::string&, const struct stat& sb) { return S_ISREG(sb.st_mode); },
    [](int letter, const std::string& root) -> std::unique_ptr<drive> {
        return std::make_unique<image_drive>(letter, root);
    },
};

} // namespace dos::detail
