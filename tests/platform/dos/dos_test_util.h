// SPDX-License-Identifier: MIT
// Helpers for the DOS file service tests: a temporary tree mapped as C:
// and a sorted view of what a search returns.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "support/platform_fixture.h"

namespace dos_test {

struct found {
    std::string name;
    unsigned char attrib;
    long size;
    unsigned short date, time;
};

// Everything a search returns, in the order it returns it.
inline std::vector<found> search(const char* pattern, int attrib) {
    std::vector<found> out;
    dos::ffblk b{};
    for (int r = dos::findfirst(pattern, &b, attrib); r == 0; r = dos::findnext(&b))
        out.push_back({b.ff_name, b.ff_attrib, b.ff_fsize, b.ff_fdate, b.ff_ftime});
    return out;
}

// Just the names, sorted: host directory order is not ours to assert.
inline std::vector<std::string> names(const char* pattern, int attrib) {
    std::vector<std::string> out;
    for (const found& f : search(pattern, attrib))
        out.push_back(f.name);
    std::sort(out.begin(), out.end());
    return out;
}

// The host name the file at the DOS path `path` is known by.
inline std::string host_name(const char* path) {
    dos::file_facts f{};
    return dos::examine(path, f, false) ? f.host_name : "(none)";
}

inline std::string cwd() {
    char buf[dos::Max_path];
    return dos::getcwd(buf, sizeof buf) ? buf : "(failed)";
}

// A fresh tree as drive C:, the start directory at its root.
class drive_c : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::fresh_platform();
        dos::init(("C=" + tree.root()).c_str(), tree.root().c_str());
    }
    void TearDown() override {
        if (dropped) {
            (void)::seteuid(0);
            (void)::setegid(0);
        }
    }
    std::string host(const std::string& rel) const { return tree.path(rel); }

    // Runs the rest of the test as an ordinary user, so permissions count
    // even when the tests run as root. False when that is impossible.
    bool as_ordinary_user() {
        if (::geteuid() != 0) return true;
        if (::chown(tree.root().c_str(), 65534, 65534) != 0) return false;
        if (::setegid(65534) != 0 || ::seteuid(65534) != 0) return false;
        dropped = true;
        return true;
    }

    testing_support::temp_tree tree;
    bool dropped = false;
};

} // namespace dos_test
