// SPDX-License-Identifier: MIT
// Writing AppleWorks data base files as AppleWorks 3.0 writes them, so that
// every version from 1.x on opens them: DBMinVers 0, no report formats, the
// names at +357, an empty standard-values record, $FF $FF and no tags.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

    // One record: a value per category (at most 30), each already in
    // AppleWorks form (text, or a coded date or time) and at most 127
    // bytes; empty ones are skipped.
    void record(const std::vector<std::string_view>& values);

    void finish();

  private:
    writer& out_;
};

} // namespace conv
