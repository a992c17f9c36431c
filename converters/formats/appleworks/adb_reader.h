// SPDX-License-Identifier: MIT
// Reading AppleWorks data base files (versions 1 to 5) record by record, in
// bounded memory: what real files hold, not only what the file type notes say
// (AppleWorks 5 headers are longer, with the names at the end, and its
// records skip past $9E into hidden categories).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

class adb_reader {
  public:
    explicit adb_reader(byte_source& in) : in_(in) { in_.watch_bit_7(); }

    // Reads the header, steps over the report formats and the
    // standard-values record.
    result open();

    const std::vector<std::string>& names() const { return names_; } // as stored
    unsigned stated_records() const { return stated_records_; }
    unsigned min_version() const { return min_version_; }

    // The next record's values, one per named category (empty where the
    // record has none; values of hidden categories are not kept). `got` is
    // false at the end mark. The values point into the reader and last
    // until the next call.
    result next(std::vector<std::string_view>& values, bool& got);

    std::uint64_t offset() const { return in_.offset(); }

  private:
    result fault(status code, std::uint64_t at, unsigned value = 0);
    result cut();
    result record(std::vector<std::string_view>* values, bool& got);

    reader in_;
    std::array<unsigned char, 0xFFFF> record_{}; // the record being taken apart
    std::vector<std::string> names_;
    unsigned stated_records_ = 0, min_version_ = 0;
};

} // namespace conv
