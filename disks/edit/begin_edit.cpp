// SPDX-License-Identifier: MIT
// The kinds of volume that are written, and the one way an edit of any of
// them begins and is made whole. A kind not in the table is never written:
// its volumes say may_write() false and begin_edit refuses them as a
// write-protected disk.
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "disks/archives/archive.h"
#include "disks/edit.h"
#include "disks/filesystems/dos33_edit.h"
#include "disks/volume.h"
#include "disks/write.h"

namespace disk {

namespace {

// A volume on a disk: the edit is handed the image that found its kind,
// so the file is not opened (a gzip image inflated) once more to check it.
template <class Kind>
write_result begin_kind(const std::string& path, std::shared_ptr<const image> opened,
                        std::unique_ptr<edit>& out) {
    auto ed = std::make_unique<Kind>();
    ed->checked_on(std::move(opened));
    const write_result r = ed->begin(path);
    if (r == write_result::ok) out = std::move(ed);
    return r;
}

write_result begin_archive(const std::string& path, std::shared_ptr<const image>,
                           std::unique_ptr<edit>& out) {
    return begin_nufx_edit(path, out);
}

// Each writable kind, with what begins an edit of a file holding one (the
// file's real path given, and the image it was found on when it is a
// volume on a disk), the names its edits give and, for a kind that does
// not hold every type, which files it takes.
struct edit_kind {
    volume_kind kind;
    write_result (*begin)(const std::string& path, std::shared_ptr<const image> opened,
                          std::unique_ptr<edit>& out);
    new_file (*name_for)(std::string_view typed, bool directory);
    bool (*holds)(const new_file& f) = nullptr;
};
constexpr edit_kind Edit_kinds[] = {
    {volume_kind::prodos, begin_kind<prodos_edit>, prodos_name_for},
    {volume_kind::dos33, begin_kind<dos33_edit>, dos33_name_for, dos33_holds},
    {volume_kind::nufx, begin_archive, prodos_name_for},
};

const edit_kind* kind_of(const volume& v) {
    if (v.sealed()) return nullptr;
    for (const edit_kind& k : Edit_kinds)
        if (k.kind == v.kind()) return &k;
    return nullptr;
}

} // namespace

bool volume::may_write() const {
    return kind_of(*this) != nullptr;
}

new_file name_for(const volume& v, std::string_view typed, bool directory) {
    for (const edit_kind& k : Edit_kinds)
        if (k.kind == v.kind()) return k.name_for(typed, directory);
    return prodos_name_for(typed, directory);
}

bool holds(const volume& v, const new_file& f) {
    for (const edit_kind& k : Edit_kinds)
        if (k.kind == v.kind()) return !k.holds || k.holds(f);
    return true;
}

write_result begin_edit(const std::string& path, std::unique_ptr<edit>& out) {
    out.reset();
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real)) return write_result::not_found;
    open_result opened;
    // A disk image first, as open_volume tries the kinds, keeping the image.
    const std::shared_ptr<const image> im = open(real, opened);
    const std::unique_ptr<volume> v = im                                 ? block_volume(im)
                                      : opened == open_result::not_image ? open_volume(real, opened)
                                                                         : nullptr;
    if (!v)
        return opened == open_result::unreadable ? write_result::io_error : write_result::damaged;
    const edit_kind* k = kind_of(*v);
    if (!k) return write_result::read_only;
    return k->begin(real, im, out);
}

write_result edit_image(const std::string& path, const std::function<write_result(edit&)>& change) {
    write_result r = write_result::changed;
    for (int tries = 0; tries < 2 && r == write_result::changed; ++tries) {
        std::unique_ptr<edit> ed;
        r = begin_edit(path, ed);
        if (r == write_result::ok) r = change(*ed);
        if (r == write_result::ok) r = ed->commit();
    }
    return r;
}

} // namespace disk
