// SPDX-License-Identifier: MIT
// Where a helper program is found: beside our own executable first, then
// in the absolute directories of PATH, never in the current directory
// (an empty or relative PATH entry), whose contents anybody may have put
// there. The shell and bvdisk find the converters this way.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

namespace program_path {

inline bool is_program(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) &&
           ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// The folder of the running executable; "" when it cannot be told.
inline std::string own_directory() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    const std::string self(buf, static_cast<std::size_t>(n));
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string{} : self.substr(0, slash ? slash : 1);
}

// The full path of the program `name`; "" when there is none.
inline std::string find_program(const std::string& name) {
    if (const std::string own = own_directory(); !own.empty() && is_program(own + "/" + name))
        return own + "/" + name;
    const char* path = std::getenv("PATH");
    for (std::string_view rest(path ? path : ""); !rest.empty();) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (dir.empty() || dir[0] != '/') continue; // "", "." and "bin" mean the current directory
        const std::string candidate = std::string(dir) + "/" + name;
        if (is_program(candidate)) return candidate;
    }
    return {};
}

} // namespace program_path
