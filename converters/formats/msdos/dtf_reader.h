// SPDX-License-Identifier: MIT
// Reading delimited ASCII files: fields separated by commas (or by tabs or
// semicolons, as the first line shows), in double quotes or bare, a quote
// inside a quoted field doubled; lines ended by CR LF, LF or CR.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

// The separator the first line uses outside quotes: a comma, unless that line
// has none and has tabs or semicolons. Reads at most that line.
char find_separator(byte_source& in);

class dtf_reader {
  public:
    // Fields of over `longest` bytes (leading blanks left out) are cut there.
    dtf_reader(byte_source& in, char separator, std::size_t longest)
        : in_(in), separator_(separator), longest_(longest),
          bare_stops_('"', '\r', '\n', static_cast<unsigned char>(separator)) {}

    // The next line's fields, at most `keep` of them (blanks around them
    // trimmed, a line break inside quotes as a blank); `count` is how many it
    // had, `extra` whether any past `keep` held something. `got` is false at
    // the end. Empty lines are skipped. The fields last until the next call:
    // most are views of the reader's buffer, copied only when it must be
    // filled again before the line ends.
    result next(std::vector<std::string_view>& fields, std::size_t keep, std::size_t& count,
                bool& extra, bool& got);

    std::uint64_t line() const { return line_; } // where the last fields began, from 1

  private:
    using stop_table = stop_bytes; // the bytes that end a run of a field

    int get();
    void unget(int c) { held_[held_count_++] = c; }
    void skip_byte_order_mark();
    // The reader's buffer, after copying the fields kept in it when it is
    // about to be filled again.
    std::pair<const unsigned char*, std::size_t> ahead();
    void keep_buffered_fields();

    reader in_;
    char separator_;
    std::size_t longest_;
    std::uint64_t line_ = 0, lines_ = 1;
    std::array<int, 3> held_{}; // bytes read ahead, the last one first
    std::size_t held_count_ = 0;
    bool started_ = false;
    stop_table quoted_stops_{'"', '\r', '\n', '"'}, bare_stops_;
    std::string field_; // the field being read, kept to reuse its room
    // The line's fields that are not views of the buffer (one string each,
    // kept to reuse their room), and which fields are.
    std::vector<std::string> copies_;
    std::vector<unsigned char> in_buffer_;
    std::vector<std::string_view>* fields_ = nullptr; // those of the line being read
    bool any_in_buffer_ = false;
    bool from_buffer_ = false; // the last byte get() gave came from the buffer
};

} // namespace conv
