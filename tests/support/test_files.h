// SPDX-License-Identifier: MIT
// Reading the tests' files whole (the checked-in samples under tests/data
// and what a test made in its temporary tree) and writing one whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

inline std::string data_path(const std::string& name) {
    return std::string(BIVERT_SOURCE_DIR) + "/tests/data/" + name;
}

// The whole of the file at `path` in one read (not byte by byte, which a
// sanitizer build makes slow for an image of megabytes); empty when it
// cannot be read.
template <class Bytes> Bytes whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) // no size to go by
        return {std::istreambuf_iterator<char>(in), {}};
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    Bytes out(static_cast<std::size_t>(size), 0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(in ? out.size() : in.gcount()));
    return out;
}

// The file's bytes; empty when it cannot be read.
inline std::vector<unsigned char> file_bytes(const std::string& path) {
    return whole_file<std::vector<unsigned char>>(path);
}

// Makes the file at `path` hold exactly `b`.
inline void write_file(const std::string& path, const std::vector<unsigned char>& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline std::string file_text(const std::string& path) {
    return whole_file<std::string>(path);
}

// The ProDOS-order volume `blocks` (whole 512-byte blocks) in a 2IMG
// container marked locked: a disk whose write-protect tab is set.
inline std::string locked_two_img(const std::string& blocks) {
    std::string h(64, '\0');
    const auto put = [&](std::size_t at, unsigned long v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
    };
    h.replace(0, 8, "2IMGtest");
    h[8] = 64;                      // header length
    h[10] = 1;                      // version
    put(0x0C, 1);                   // ProDOS order
    put(0x10, 0x80000000UL);        // locked
    put(0x14, blocks.size() / 512); // blocks
    put(0x18, 64);                  // data offset
    put(0x1C, blocks.size());       // data length
    return h + blocks;
}

} // namespace testing_support
