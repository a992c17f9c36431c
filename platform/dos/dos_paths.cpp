// SPDX-License-Identifier: MIT
// DOS paths over host directories: drive, '\' (or '/') separators, "." and
// "..", each component looked up by its 8.3 or host name, never above the
// drive's root; and the current directory of each drive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/ascii.h"
#include "platform/dos/dos_drive.h"

namespace dos {
namespace detail {

std::string parent_of(const std::string& host_path) {
    const std::size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return host_path.substr(0, slash);
}

namespace {

// False when a name stands for another file than the one a search last
// showed under it: the host file was removed and made again, another file
// was renamed onto it, or an image entry was replaced.
bool still_shown(const listing& l, entry_no e) {
    const file_key seen = l.names->seen(l.id(e));
    if (seen == file_key{}) return true;
    entry_info now; // a host file's as it is now, not as the listing kept it
    return entry_details(l, e, now) && now.file == seen;
}

} // namespace

bool resolve(const char* path, want mode, resolved& out) {
    dos_state& s = state();
    out = resolved{};
    if (!path) {
        errno = EINVAL;
        return false;
    }
    if (std::strlen(path) >= static_cast<std::size_t>(Max_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    const char* p = path;
    int drive = s.current;
    if (ascii::is_letter(p[0]) && p[1] == ':') {
        drive = ascii::upper(p[0]) - 'A';
        p += 2;
    }
    if (!enter_drive(drive)) return false;
    out.drive = drive;
    if (*p == '\\' || *p == '/') {
        ++p;
    } else {
        out.host = s.drives[drive].cwd_host;
        out.dos = s.drives[drive].cwd_dos;
    }

    std::vector<std::string_view> tokens;
    for (std::string_view rest(p); !rest.empty();) {
        const std::size_t sep = rest.find_first_of("\\/");
        std::string_view t = rest.substr(0, sep);
        if (!t.empty()) tokens.push_back(t);
        rest = sep == std::string_view::npos ? std::string_view{} : rest.substr(sep + 1);
    }

    out.is_dir = true;
    out.exists = true;
    out.attrib = FA_DIREC;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view t = tokens[i];
        const bool last = i + 1 == tokens.size();
        out.last_token = t;
        out.dot_name = t == "." || t == "..";
        out.names = nullptr;
        out.id = No_name;
        if (t == ".") continue;
        if (t == "..") {
            if (!out.host.empty()) { // a drive's root has no parent
                out.host.pop_back();
                out.dos.pop_back();
            }
            continue;
        }
        const std::string dir = host_dir(drive, out.host);
        auto l = get_listing(drive, dir);
        if (!l) return false; // errno from the host
        name_lookup f = find_name(*l, t);
        if (f.entry == No_entry && f.id == No_name && last && mode == want::creatable) {
            std::string cut;
            if (!make_new_name(t, cut)) {
                errno = EINVAL;
                return false;
            }
            out.last_token = cut;
            f = find_name(*l, cut);
            if (f.entry == No_entry && f.id == No_name) {
                out.host.push_back(cut);
                out.dos.push_back(ascii::upper(cut));
                out.exists = false;
                out.is_dir = false;
                out.attrib = 0;
                break;
            }
        }
        if (f.entry == No_entry && f.id != No_name && last && mode == want::creatable) {
            // A DOS name the directory had, its file not there: made under
            // the host name the name belongs to.
            out.host.emplace_back(l->names->host(f.id));
            out.dos.emplace_back(l->names->dos(f.id));
            out.exists = false;
            out.is_dir = false;
            out.attrib = 0;
            out.names = l->names.get();
            out.id = f.id;
            break;
        }
        const entry_no e = f.entry;
        if (e == No_entry || (mode == want::existing && !still_shown(*l, e))) {
            errno = ENOENT;
            return false;
        }
        if (!last && !(l->attrib(e) & FA_DIREC)) {
            errno = ENOTDIR;
            return false;
        }
        // What the path ends in is taken as the host has it now (read-only,
        // size); the directories on the way only need to be directories.
        entry_info now;
        if (last && !entry_details(*l, e, now)) {
            errno = ENOENT;
            return false;
        }
        out.host.emplace_back(l->host(e));
        out.dos.emplace_back(l->dos(e));
        out.attrib = last ? now.attrib : l->attrib(e);
        out.is_dir = (out.attrib & FA_DIREC) != 0;
        out.size = last ? now.size : 0;
        out.names = l->names.get();
        out.id = l->id(e);
    }
    out.host_path = host_dir(drive, out.host);
    return true;
}

} // namespace detail

using namespace detail;

int chdir(const char* path) {
    dos_state& s = state();
    resolved r;
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    if (!resolve(path, want::existing, r)) return -1;
    if (!r.is_dir) {
        errno = ENOTDIR;
        return -1;
    }
    if (!drive_of(r.drive).may_enter(r)) return -1;
    if (static_cast<int>(dos_full_path(r.drive, r.dos).size()) >= Max_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    s.drives[r.drive].cwd_host = std::move(r.host);
    s.drives[r.drive].cwd_dos = std::move(r.dos);
    ++s.epoch;
    return 0;
}

char* getcwd(char* buf, int buflen) {
    dos_state& s = state();
    if (!buf || buflen <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    if (!enter_drive(s.current)) return nullptr;
    const std::string p = dos_full_path(s.current, s.drives[s.current].cwd_dos);
    if (static_cast<int>(p.size()) >= buflen) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(buf, p.c_str(), p.size() + 1);
    return buf;
}

bool host_path(const char* path, char* buf, int buflen) {
    resolved r;
    std::string host;
    if (!buf || buflen <= 0 || !path || !*path || !resolve(path, want::creatable, r) ||
        !drive_of(r.drive).host_file(r, host))
        return false;
    if (static_cast<int>(host.size()) >= buflen) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(buf, host.c_str(), host.size() + 1);
    return true;
}

} // namespace dos
