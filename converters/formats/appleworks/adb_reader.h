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

#include "formats/appleworks/adb_format.h"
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
    // The same record handed on value by value, in category order:
    // take(category, value) for each value of a named category the record
    // has. Faults are found where next() finds them, some values maybe
    // handed on before.
    template <typename Take> result next_each(Take&& take, bool& got) {
        got = false;
        const unsigned char* bytes = nullptr;
        unsigned length = 0;
        std::size_t have = 0;
        std::uint64_t start = in_.offset();
        if (result r = locate(bytes, length, have); !r.ok() || !bytes) return r;
        if (result r = walk(bytes, length, have, start, names_.size(), take); !r.ok()) return r;
        got = true;
        return {};
    }

    std::uint64_t offset() const { return in_.offset(); }

  private:
    result fault(status code, std::uint64_t at, unsigned value = 0);
    result cut();
    // The next record's bytes (`have` of its `length`, fewer where the file
    // ends inside it), or none at the end mark.
    result locate(const unsigned char*& bytes, unsigned& length, std::size_t& have);
    template <typename Take>
    result walk(const unsigned char* bytes, unsigned length, std::size_t have, std::uint64_t start,
                std::size_t categories, Take& take);

    reader in_;
    std::array<unsigned char, 0xFFFF> record_{}; // the record being taken apart
    std::vector<std::string> names_;
    unsigned stated_records_ = 0, min_version_ = 0;
};

// A record is control bytes and values, the last byte $FF. A whole record
// that ends in $FF, as nearly all do, is walked with one check a value: a
// walk that keeps each value inside the record meets that $FF at the latest.
template <typename Take>
result adb_reader::walk(const unsigned char* bytes, unsigned length, std::size_t have,
                        std::uint64_t start, std::size_t categories, Take& take) {
    const std::uint64_t body = start + 2;
    std::size_t category = 0;
    auto value = [](const unsigned char* at, unsigned size) {
        return std::string_view(reinterpret_cast<const char*>(at), size);
    };
    if (have == length && length > 0 && bytes[length - 1] == adb::End_of_record) {
        const unsigned char* at = bytes;
        const unsigned char* end = bytes + length;
        for (;;) {
            unsigned control = *at++;
            if (control - 1 < adb::Longest_value) { // a value, the usual case
                if (control >= static_cast<std::size_t>(end - at))
                    return fault(status::adb_bad_length, start);
                if (category < categories) take(category, value(at, control));
                at += control;
                ++category;
                continue;
            }
            if (control == adb::End_of_record)
                return at == end ? result{} : fault(status::adb_bad_length, start);
            if (control == 0 || control == adb::Skip_base)
                return fault(status::adb_bad_control,
                             body + static_cast<std::size_t>(at - bytes) - 1, control);
            category += control - adb::Skip_base; // $81-$FE
        }
    }
    for (unsigned used = 0;;) {
        // `have` is `length` but where the file ends inside the record.
        if (used == have) return used == length ? fault(status::adb_bad_length, start) : cut();
        unsigned control = bytes[used++];
        if (control - 1 < adb::Longest_value) {
            if (used + control >= length) return fault(status::adb_bad_length, start);
            if (have < used + control) return cut();
            if (category < categories) take(category, value(bytes + used, control));
            used += control;
            ++category;
            continue;
        }
        if (control == adb::End_of_record)
            return used == length ? result{} : fault(status::adb_bad_length, start);
        if (control == 0 || control == adb::Skip_base)
            return fault(status::adb_bad_control, body + used - 1, control);
        category += control - adb::Skip_base; // $81-$FE
    }
}

} // namespace conv
