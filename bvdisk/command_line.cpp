// SPDX-License-Identifier: MIT
#include "bvdisk/command_line.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace bvdisk {

std::string arguments::value(const char* name, const std::string& otherwise) const {
    const auto it = options.find(name);
    return it == options.end() ? otherwise : it->second;
}

bool parse(int argc, char** argv, int first, const std::vector<option_spec>& specs,
           arguments& out) {
    bool options_done = false;
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            out.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        const option_spec* found = nullptr;
        std::string value;
        bool inline_value = false;
        if (arg[1] == '-') {
            std::string_view name = arg.substr(2);
            const std::size_t eq = name.find('=');
            if (eq != std::string_view::npos) {
                value = std::string(name.substr(eq + 1));
                name = name.substr(0, eq);
                inline_value = true;
            }
            for (const option_spec& s : specs)
                if (name == s.long_name) found = &s;
        } else {
            // Short flags may be bundled (-lR); a value may follow its letter (-j8).
            for (std::size_t k = 1; k < arg.size(); ++k) {
                found = nullptr;
                for (const option_spec& s : specs)
                    if (s.short_name == arg[k]) found = &s;
                if (!found || found->takes_value) {
                    if (found && k + 1 < arg.size()) {
                        value = std::string(arg.substr(k + 1));
                        inline_value = true;
                    }
                    break;
                }
                if (k + 1 < arg.size()) out.options[found->long_name] = "";
            }
        }
        if (!found) {
            complain(0, "unknown option %s (try --help)", argv[i]);
            return false;
        }
        if (found->takes_value && !inline_value) {
            if (i + 1 >= argc) {
                complain(0, "option %s needs a value (try --help)", argv[i]);
                return false;
            }
            value = argv[++i];
        } else if (!found->takes_value && inline_value) {
            complain(0, "option --%s takes no value", found->long_name);
            return false;
        }
        out.options[found->long_name] = value;
    }
    return true;
}

int complain(int status, const char* format, ...) {
    std::fflush(stdout);
    std::fputs("bvdisk: ", stderr);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    return status;
}

int finish_output(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    return complain(Exit_failed, "write error on standard output: %s", std::strerror(errno));
}

} // namespace bvdisk
