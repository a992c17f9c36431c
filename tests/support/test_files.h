// SPDX-License-Identifier: MIT
// Reading the tests' files whole: the checked-in samples under tests/data
// and what a test made in its temporary tree.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

inline std::string data_path(const std::string& name) {
    return std::string(BIVERT_SOURCE_DIR) + "/tests/data/" + name;
}

// The file's bytes; empty when it cannot be read.
inline std::vector<unsigned char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace testing_support
