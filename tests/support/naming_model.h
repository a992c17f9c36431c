// SPDX-License-Identifier: MIT
// The rule by which a directory's host names get their 8.3 names, written
// the plain way, for the tests and the fuzz target that hold the alias
// table to it.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_internal.h"

namespace testing_support {

// The naming rule written the plain way: the new host names of a read
// sorted, plain 8.3 names given first in that order, then each other name
// the next free number of its alias form.
class naming_model {
  public:
    std::map<std::string, std::string> dos_of; // host name -> its 8.3 name

    void read(std::vector<std::string> dir) {
        std::vector<std::string> fresh;
        for (const std::string& h : dir)
            if (!h.empty() && !dos_of.count(h)) fresh.push_back(h);
        std::sort(fresh.begin(), fresh.end());
        fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
        for (const std::string& h : fresh) {
            const std::string up = upper(h);
            if (dos::detail::is_valid_83(h) && taken.insert(up).second) dos_of[h] = up;
        }
        for (const std::string& h : fresh)
            if (!dos_of.count(h)) dos_of[h] = alias(h);
    }

  private:
    std::set<std::string> taken;
    std::map<std::string, unsigned> next;

    static std::string upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return s;
    }
    static std::string part(const std::string& s, std::size_t max) {
        std::string out;
        for (std::size_t i = 0; i < s.size() && out.size() < max; ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == ' ') continue;
            if (c >= 0xC0) {
                while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80)
                    ++i;
                out += '_';
            } else {
                out += dos::detail::is_dos_char(c) ? upper(std::string(1, static_cast<char>(c)))
                                                   : std::string("_");
            }
        }
        return out;
    }
    std::string alias(const std::string& host) {
        std::string s = host.substr(host.find_first_not_of('.') == std::string::npos
                                        ? host.size()
                                        : host.find_first_not_of('.'));
        const std::size_t dot = s.rfind('.');
        std::string base = part(s.substr(0, dot), 6);
        const std::string ext = dot == std::string::npos ? "" : part(s.substr(dot + 1), 3);
        if (base.empty()) base = "_";
        for (unsigned& n = next.try_emplace(base + '.' + ext, 1u).first->second; n <= 999999; ++n) {
            const std::string tail = "~" + std::to_string(n);
            std::string name = base.substr(0, 8 - tail.size()) + tail;
            if (!ext.empty()) name += '.' + ext;
            if (taken.insert(name).second) {
                ++n;
                return name;
            }
        }
        return ""; // the form has run out of numbers
    }
};

} // namespace testing_support
