// SPDX-License-Identifier: MIT
// bvdisk rm, mv and mkdir: one edit of the image each, made whole or not at all.
#include <sys/stat.h>

#include "bvdisk/command_line.h"
#include "bvdisk/commands.h"
#include "bvdisk/location.h"
#include "bvdisk/write_messages.h"
#include "common/ascii.h"
#include "disks/apple_kinds.h"
#include "disks/edit.h"

namespace bvdisk {

namespace {

// Finds the parent directory and the entry `path` names in the edit's
// view; not_found with `why` when either is not there.
disk::write_result locate(const disk::edit& ed, const std::string& path, item& parent, item& entry,
                          std::string& why) {
    std::string up, last;
    split_parent(path, up, last);
    if (last.empty()) {
        why = "the top directory cannot be changed so";
        return disk::write_result::refused;
    }
    if (!find_item(ed.view(), up, parent, why) || !find_item(ed.view(), path, entry, why))
        return disk::write_result::not_found;
    return disk::write_result::ok;
}

// An image given with no path inside it (the colon forgotten, say) names
// its top directory, which is never removed or renamed: said at once. One
// that is not there is left to the edit, which says so.
bool names_top(const std::string& image, const std::string& path) {
    std::string up, last;
    split_parent(path, up, last);
    struct stat sb;
    if (!last.empty() || ::stat(image.c_str(), &sb) != 0 || S_ISDIR(sb.st_mode)) return false;
    complain(Exit_usage, "%s: give the path of a file or directory in it, as IMAGE:PATH",
             image.c_str());
    return true;
}

int finish(const std::string& what, disk::write_result r, const std::string& why) {
    if (r == disk::write_result::ok) return Exit_ok;
    return complain(Exit_failed, "%s: %s", what.c_str(),
                    why.empty() ? write_failure(r) : why.c_str());
}

} // namespace

int run_rm(int argc, char** argv, int first) {
    arguments a;
    if (!parse(argc, argv, first, {}, a)) return Exit_usage;
    if (a.operands.empty()) return complain(Exit_usage, "rm needs IMAGE:PATH... (try --help)");
    int status = Exit_ok;
    for (const std::string& loc : a.operands) {
        std::string image, path, why;
        split_location(loc, image, path);
        if (names_top(image, path)) {
            status = Exit_usage;
            continue;
        }
        const disk::write_result r = disk::edit_image(image, [&](disk::edit& ed) {
            item parent, entry;
            const disk::write_result found = locate(ed, path, parent, entry, why);
            return found == disk::write_result::ok ? ed.remove(parent.key, entry.name) : found;
        });
        // A usage error stays the run's status.
        if (finish(loc, r, why) != Exit_ok && status == Exit_ok) status = Exit_failed;
    }
    return status;
}

int run_mv(int argc, char** argv, int first) {
    arguments a;
    if (!parse(argc, argv, first, {}, a)) return Exit_usage;
    if (a.operands.size() != 2)
        return complain(Exit_usage, "mv needs IMAGE:PATH NEWNAME (try --help)");
    std::string image, path, why;
    split_location(a.operands[0], image, path);
    if (names_top(image, path)) return Exit_usage;
    const std::string& to = a.operands[1];
    if (to.empty() || to.find('/') != std::string::npos)
        return complain(Exit_usage, "%s: a new name within the same directory", to.c_str());
    const disk::write_result r = disk::edit_image(image, [&](disk::edit& ed) {
        item parent, entry;
        if (const disk::write_result found = locate(ed, path, parent, entry, why);
            found != disk::write_result::ok)
            return found;
        // The entry keeps its type: a name typed without the extension of
        // an AppleWorks or text type gets it, so its letter case is kept too.
        std::string typed = to;
        const std::string_view kind = disk::extension_of_type(entry.file_type);
        const std::string ext = kind.empty() ? std::string{} : '.' + std::string(kind);
        if (!entry.directory && !ext.empty() &&
            (typed.size() <= ext.size() ||
             ascii::upper(typed.substr(typed.size() - ext.size())) != ext))
            typed += ext;
        disk::new_file n = ed.name_for(typed, entry.directory);
        if (n.file_type != entry.file_type) {
            n.file_type = static_cast<unsigned char>(entry.file_type);
            n.aux_type = static_cast<unsigned short>(entry.aux_type);
        }
        n.locked = entry.locked;
        n.created = entry.created;
        n.modified = entry.modified;
        return ed.rename(parent.key, entry.name, n);
    });
    return finish(a.operands[0], r, why);
}

int run_mkdir(int argc, char** argv, int first) {
    arguments a;
    if (!parse(argc, argv, first, {}, a)) return Exit_usage;
    if (a.operands.empty()) return complain(Exit_usage, "mkdir needs IMAGE:PATH... (try --help)");
    int status = Exit_ok;
    for (const std::string& loc : a.operands) {
        std::string image, path, why, up, last;
        split_location(loc, image, path);
        split_parent(path, up, last);
        if (last.empty()) {
            status = complain(Exit_usage, "%s: give the new directory's path", loc.c_str());
            continue;
        }
        const disk::write_result r = disk::edit_image(image, [&](disk::edit& ed) {
            item parent;
            if (ed.view().kind() == disk::volume_kind::dos33) {
                why = "a DOS 3.3 disk has no directories";
                return disk::write_result::refused;
            }
            if (!find_item(ed.view(), up, parent, why)) return disk::write_result::not_found;
            unsigned key = 0;
            return ed.make_dir(parent.key, ed.name_for(last, true), key);
        });
        if (finish(loc, r, why) != Exit_ok) status = Exit_failed;
    }
    return status;
}

} // namespace bvdisk
