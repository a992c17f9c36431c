// SPDX-License-Identifier: MIT
#include "bvdisk/command_line.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace bvdisk {

// Turns argv into operands and a map of options keyed by long name, and passes outgoing text
// through one filter before it reaches the terminal. A lookup here falls back to the caller's
// default when the option was absent, while an option given as an empty string still counts as
// given. Errors from parse and finish_output go through complain, which formats the text and hands
// it to for_terminal. Subcommands call finish_output last, since it can turn a good status into a
// failure.
std::string arguments::value(const char* name, const std::string& otherwise) const {
    const auto it = options.find(name);
    return it == options.end() ? otherwise : it->second;
}

bool parse(int argc, char** argv, int first, const std::vector<option_spec>& specs,
           arguments& out) {
    bool options_done = false;
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is shorter than two characters and so counts as an operand, as does
        // everything after "--".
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
                // A short_name of 0 cannot match here, because an argv string holds no zero byte
                // before its end.
                for (const option_spec& s : specs)
                    if (s.short_name == arg[k]) found = &s;
                if (!found || found->takes_value) {
                    if (found && k + 1 < arg.size()) {
                        value = std::string(arg.substr(k + 1));
                        inline_value = true;
                    }
                    break;
                }
                // Records the flags before the last one: -lR stores l here and leaves R in found
                // for the common code below. For -j8 the loop stops at j with value "8".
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
            // The next argument is taken as it stands, even if it begins with a dash.
            value = argv[++i];
        } else if (!found->takes_value && inline_value) {
            complain(0, "option --%s takes no value", found->long_name);
            return false;
        }
        // A repeated option overwrites the earlier value, so the last one wins.
        out.options[found->long_name] = value;
    }
    return true;
}

int complain(int status, const char* format, ...) {
    // Flushed first so that earlier output appears before the message when both streams go to one
    // place.
    std::fflush(stdout);
    va_list ap, again;
    va_start(ap, format);
    // The measuring call uses up ap, so the second pass needs its own copy.
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string message(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    std::fprintf(stderr, "bvdisk: %s\n", for_terminal(message).c_str());
    return status;
}

std::string for_terminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
            ++i;
            continue;
        }
        // the length of a sequence this lead byte starts, and the least
        // code point it may stand for (shorter forms are not UTF-8)
        const std::size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                                : c >= 0xE0 && c <= 0xEF ? 3
                                : c >= 0xF0 && c <= 0xF4 ? 4
                                                         : 0;
        unsigned long cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        // The length test must come first, as the loop below reads up to text[i + len - 1].
        bool ok = len != 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            ok = (t & 0xC0) == 0x80;
            cp = cp << 6 | (t & 0x3F);
        }
        constexpr unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) &&
             !(cp >= 0x80 && cp <= 0x9F);
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

int finish_output(int status) {
    // The stream's error flag stays set, so a write that failed earlier is noticed even when this
    // flush succeeds.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    return complain(Exit_failed, "write error on standard output: %s", std::strerror(errno));
}

} // namespace bvdisk
