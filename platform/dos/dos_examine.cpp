// SPDX-License-Identifier: MIT
// What a DOS path stands for on the host (identity, size, kind, host name),
// and the DOS name a new host name will have: what convert and move check
// before and after a converter runs.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>

#include "platform/dos/dos_drive.h"

namespace dos {

using namespace detail;

bool examine(const char* path, file_facts& out, bool as_shown) {
    out = file_facts{};
    resolved r;
    if (!path || !*path || !resolve(path, as_shown ? want::existing : want::creatable, r))
        return false;
    if (r.host.empty()) { // a drive's root is no file
        errno = ENOENT;
        return false;
    }
    const std::string& name = r.host.back();
    if (name.size() >= sizeof out.host_name) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out.host_name, name.c_str(), name.size() + 1);
    return drive_of(r.drive).examine(r, out);
}

bool name_for_host(const char* dir, const char* host_name, char* buf, int buflen) {
    if (!dir || !host_name || !buf || buflen <= 0) {
        errno = EINVAL;
        return false;
    }
    const std::string_view host(host_name);
    if (host.empty() || host == "." || host == ".." || host.find('/') != std::string_view::npos) {
        errno = EINVAL;
        return false;
    }
    if (host.size() > NAME_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    resolved r;
    if (!resolve(dir, want::existing, r)) return false;
    if (!r.is_dir) {
        errno = ENOTDIR;
        return false;
    }
    drive& d = drive_of(r.drive);
    auto l = d.get_listing(r.host_path);
    if (!l) return false;
    // The DOS name is that of the host name the file will be listed under.
    const std::string made = d.name_made_for(r, host);
    if (made.empty()) {
        errno = EINVAL;
        return false;
    }
    const name_id id = l->names->name_of(made);
    if (id == No_name) {
        errno = EEXIST; // every alias of this form is taken
        return false;
    }
    const std::string dos = l->names->dos(id);
    if (static_cast<int>(dos.size()) >= buflen) {
        errno = ERANGE;
        return false;
    }
    std::memcpy(buf, dos.data(), dos.size());
    buf[dos.size()] = '\0';
    return true;
}

} // namespace dos
