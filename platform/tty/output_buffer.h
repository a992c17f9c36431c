// SPDX-License-Identifier: MIT
// The bounded buffer a present is written into before it goes to the
// terminal in one write: what does not fit is dropped, never overrun.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace pc::tty {

struct output_buffer {
    char* out;
    std::size_t capacity;
    std::size_t length = 0;

    void put(std::string_view s) {
        if (length + s.size() > capacity) return;
        std::memcpy(out + length, s.data(), s.size());
        length += s.size();
    }
    void put(char c) {
        if (length < capacity) out[length++] = c;
    }
    // The small non-negative numbers of rows, columns and SGR codes.
    void number(int n) {
        char digits[12];
        int k = static_cast<int>(sizeof digits);
        unsigned u = n < 0 ? 0u : static_cast<unsigned>(n);
        do {
            digits[--k] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        put(std::string_view(digits + k, sizeof digits - static_cast<std::size_t>(k)));
    }
    std::string_view text() const { return {out, length}; }
};

} // namespace pc::tty
