// SPDX-License-Identifier: MIT
#include "formats/appleworks/adb_reader.h"

#include <array>

#include "formats/appleworks/adb_format.h"

namespace conv {

result adb_reader::fault(status code, std::uint64_t at, unsigned value) {
    if (in_.failed()) return result{status::read_failed, in_.offset(), 0};
    // A data base always holds bytes with bit 7 set ($FF ends every record):
    // say so when a 7-bit text transfer took them, not only that it is damaged.
    if (in_.lost_bit_7()) return result{status::seven_bit, 0, 0};
    return result{code, at, value};
}

result adb_reader::cut() {
    return fault(status::adb_cut, in_.offset());
}

result adb_reader::open() {
    int lo = in_.get(), hi = lo < 0 ? -1 : in_.get();
    if (hi < 0) return fault(status::adb_too_short, in_.offset());
    std::size_t size = 2 + (static_cast<unsigned>(lo) | static_cast<unsigned>(hi) << 8);
    std::vector<unsigned char> header(size);
    header[0] = static_cast<unsigned char>(lo);
    header[1] = static_cast<unsigned char>(hi);
    for (std::size_t i = 2; i < size; ++i) {
        int c = in_.get();
        if (c < 0) return fault(status::adb_too_short, in_.offset());
        header[i] = static_cast<unsigned char>(c);
    }
    unsigned count = size > adb::Categories_at ? header[adb::Categories_at] : 0;
    // The names are the header's last bytes: at +357 in files of AppleWorks
    // 1 to 3, further on in the longer headers of AppleWorks 5.
    if (count == 0 || size < adb::Fixed_header + adb::Name_entry * count)
        return fault(status::adb_bad_header, size, count);
    stated_records_ =
        (header[adb::Records_at] | header[adb::Records_at + 1] << 8) & adb::Record_count_mask;
    min_version_ = header[adb::Min_version_at];
    names_.clear();
    for (std::size_t i = 0, at = size - adb::Name_entry * count; i < count;
         ++i, at += adb::Name_entry) {
        unsigned length = header[at];
        if (length > adb::Name_length) return fault(status::adb_bad_name, at, length);
        names_.emplace_back(reinterpret_cast<const char*>(&header[at + 1]), length);
    }
    for (std::size_t i = 0, n = header[adb::Reports_at] * adb::Report_size; i < n; ++i)
        if (in_.get() < 0) return cut();
    bool got = false;
    auto standard_values = [](std::size_t, std::string_view) {};
    if (result r = next_each(standard_values, got); !r.ok()) return r;
    if (!got) return fault(status::adb_no_end_mark, in_.offset());
    return {};
}

result adb_reader::next(std::vector<std::string_view>& values, bool& got) {
    values.assign(names_.size(), {});
    std::string_view* kept = values.data();
    return next_each([kept](std::size_t category, std::string_view v) { kept[category] = v; }, got);
}

// A record is a length word and that many bytes; the word $FFFF in its
// place ends the file. It is taken apart where the reader holds it when it
// is there whole (as nearly every record is), else read into a block of
// its own first.
result adb_reader::locate(const unsigned char*& bytes, unsigned& length, std::size_t& have) {
    bytes = nullptr;
    std::uint64_t start = in_.offset();
    if (auto [ahead, size] = in_.buffered();
        size >= 2 && size - 2 >= (length = ahead[0] | static_cast<unsigned>(ahead[1]) << 8)) {
        in_.take(2);
        if (length == adb::End_of_file) return {};
        bytes = ahead + 2;
        have = length;
        in_.take(length);
        return {};
    }
    unsigned char word[2];
    have = in_.read(word, sizeof word);
    if (have == 0) return fault(status::adb_no_end_mark, start);
    if (have < sizeof word) return cut();
    length = static_cast<unsigned>(word[0]) | static_cast<unsigned>(word[1]) << 8;
    if (length == adb::End_of_file) return {};
    have = in_.read(record_.data(), length);
    bytes = record_.data();
    return {};
}

} // namespace conv
