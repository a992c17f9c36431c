// SPDX-License-Identifier: MIT
// Writing AppleWorks data base files as AppleWorks 3.0 writes them, so that
// every version from 1.x on opens them: DBMinVers 0, no report formats, the
// names at +357, an empty standard-values record, $FF $FF and no tags.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/appleworks/adb_format.h"
#include "support/byte_io.h"

namespace conv {

class adb_writer {
  public:
    explicit adb_writer(writer& out) : out_(out) {}

    // The header and the standard-values record. `names` (1 to 30, each 1 to
    // 20 characters of 7-bit text) and the number of records to follow;
    // `widths` are the columns of the multiple-record layout.
    void begin(const std::vector<std::string>& names, unsigned records,
               const std::vector<unsigned>& widths);

    // One record of `count` values (at most 30), each made where it goes:
    // make(i, at) puts value i, in AppleWorks form (text, or a coded date
    // or time) and at most 127 bytes, at `at` and says how long it is, 0
    // for none (empty ones are skipped). A value needs no view of its own
    // between, and is checked and copied in one go.
    template <typename Make> void record(std::size_t count, Make&& make);

    void finish();

  private:
    writer& out_;
};

// Laid out where the writer buffers it, the length word last: a value goes
// after the skip byte and the length byte it may need, and what it puts
// there is written over by what follows when it says 0. Empty categories
// at the end need no skip.
template <typename Make> void adb_writer::record(std::size_t count, Make&& make) {
    unsigned char* start = out_.room(2 + count * (1 + adb::Longest_value + 1) + 1);
    unsigned char* at = start + 2;
    unsigned skipped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t length = make(i, at + (skipped ? 2 : 1));
        if (length == 0) {
            ++skipped;
            continue;
        }
        if (skipped) *at++ = static_cast<unsigned char>(adb::Skip_base + skipped);
        skipped = 0;
        *at++ = static_cast<unsigned char>(length);
        at += length;
    }
    *at++ = adb::End_of_record;
    std::size_t body = static_cast<std::size_t>(at - start) - 2;
    start[0] = static_cast<unsigned char>(body & 0xFF);
    start[1] = static_cast<unsigned char>(body >> 8);
    out_.commit(body + 2);
}

} // namespace conv
