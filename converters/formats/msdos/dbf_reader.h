// SPDX-License-Identifier: MIT
// Reading dBase III files, and the files of later dBase and FoxPro versions
// with the same layout, record by record in bounded memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

struct dbf_field {
    std::string name; // as stored, up to its NUL
    char type = 'C';
    unsigned length = 0, offset = 0; // in the record, after the delete flag
    bool memo = false;               // a memo (or picture, OLE) field: left out
    bool system = false;             // FoxPro's hidden _NullFlags: left out silently
    // dBase's autoincrement ('+'): a 32-bit number, big-endian with its sign
    // bit inverted, handed on as its digits (in the reader's slot `counter`).
    bool autoincrement = false;
    unsigned counter = 0;
};

// The program and version a version byte stands for ("dBase IV with memo").
const char* dbf_version_name(unsigned char version);

// What a field type AppleWorks cannot hold is ("currency"), or null.
const char* dbf_type_name(char type);

class dbf_reader {
  public:
    explicit dbf_reader(byte_source& in) : in_(in) {}

    // Reads the header and the field list.
    result open();
    const std::vector<dbf_field>& fields() const { return fields_; }
    std::uint32_t stated_records() const { return stated_; }
    // Whole records found after as many as the header counts (a header
    // whose count was not brought up to date): they are read too.
    std::uint32_t uncounted_records() const { return read_ > stated_ ? read_ - stated_ : 0; }
    // Records the header counts that an end-of-data mark came before.
    std::uint32_t missing_records() const {
        return ended_ && read_ < stated_ ? stated_ - read_ : 0;
    }
    unsigned char version() const { return version_; }
    // The header's bytes after the field list's end mark (see Category_names_mark).
    std::string_view after_fields() const { return after_fields_; }
    // When open() refused a field for its type: the field's name.
    const std::string& refused_field() const { return refused_field_; }

    // The next record (the delete flag left off): `got` is false after the
    // last, the header's count or, past it, the last whole record before the
    // file's end or its end-of-data mark. Deleted records come too, with
    // `deleted` set.
    result next(bool& got, bool& deleted);
    std::string_view value(const dbf_field& f) const {
        if (f.autoincrement) return counters_[f.counter];
        return std::string_view(record_).substr(f.offset, f.length);
    }

  private:
    result fault(status code, std::uint64_t at, unsigned value = 0);
    result refuse(const dbf_field& f);
    result uncounted(bool& got, bool& deleted);
    void decode_counters();

    reader in_;
    std::vector<dbf_field> fields_;
    std::string record_, after_fields_, refused_field_;
    std::vector<std::string> counters_; // the autoincrement fields' digits
    unsigned char version_ = 0;
    std::uint32_t stated_ = 0, read_ = 0;
    bool ended_ = false;
};

} // namespace conv
