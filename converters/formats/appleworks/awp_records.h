// SPDX-License-Identifier: MIT
// The line records of an AppleWorks word processor file, read one by one
// after the header has been checked: shared by every converter that reads
// such files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/appleworks/awp_format.h"
#include "support/appleworks_text.h"
#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

enum class awp_kind { text, ret, command, end };

struct awp_record {
    awp_kind what = awp_kind::end;
    unsigned char a = 0, b = 0;
    unsigned char column = 0, count = 0; // text records only
    const unsigned char* text = nullptr; // `length` bytes, valid until the next record
    std::size_t length = 0;
    // The text of a record that crosses the end of the read buffer, which
    // `text` then points to; otherwise it points into the buffer.
    std::array<unsigned char, 255> copy{};
};

// Reads records one by one after checking the header.
class awp_record_reader {
  public:
    explicit awp_record_reader(byte_source& in) : in_(in) { in_.watch_bit_7(); }

    result open() {
        for (std::size_t i = 0; i < header_.size(); ++i) {
            int c = in_.get();
            if (c < 0) return fault(in_.failed() ? status::read_failed : status::too_short);
            header_[i] = static_cast<unsigned char>(c);
        }
        if (header_[awp::Magic_at] != awp::Magic)
            return fault(status::no_magic, awp::Magic_at, header_[awp::Magic_at]);
        unsigned version = header_[awp::Min_version_at];
        if (version != 0 && version != awp::Version_30)
            return fault(status::bad_version, awp::Min_version_at, version);
        if (version != 0) {
            // A 3.0 file has a 2-byte dummy record before the first line.
            for (int i = 0; i < 2; ++i)
                if (in_.get() < 0) return eof_inside_record();
        }
        return {};
    }

    const std::array<unsigned char, awp::Header_size>& header() const { return header_; }

    result next(awp_record& r) {
        // Most records are lines of text read where they lie in the buffer.
        if (auto [ahead, size] = in_.buffered(); size >= 4) {
            std::size_t a = ahead[0];
            if (ahead[1] == awp::Kind_text && a >= 2 && size >= 2 + a) {
                r.what = awp_kind::text;
                r.a = ahead[0];
                r.b = ahead[1];
                r.column = ahead[2];
                r.count = ahead[3];
                r.text = ahead + 4;
                r.length = a - 2;
                in_.take(2 + a);
                return {};
            }
        }
        std::uint64_t start = in_.offset();
        r.text = r.copy.data();
        int a = in_.get();
        if (a < 0) {
            if (in_.failed()) return fault(status::read_failed);
            return fault(status::no_end_marker, start);
        }
        int b = in_.get();
        if (b < 0) return eof_inside_record();
        r.a = static_cast<unsigned char>(a);
        r.b = static_cast<unsigned char>(b);
        r.length = 0;
        if (a == awp::End_byte && b == awp::End_byte) {
            r.what = awp_kind::end;
            return {};
        }
        if (b == awp::Kind_return) {
            r.what = awp_kind::ret;
            return {};
        }
        if (b >= awp::Kind_first_command && b <= awp::Kind_last_command) {
            r.what = awp_kind::command;
            return {};
        }
        if (b != awp::Kind_text) return fault(status::bad_record, start + 1, r.b);
        // A text record always holds its column and count bytes.
        if (a < 2) return fault(status::bad_record, start, r.a);
        r.what = awp_kind::text;
        int column = in_.get();
        int count = column < 0 ? -1 : in_.get();
        if (count < 0) return eof_inside_record();
        r.column = static_cast<unsigned char>(column);
        r.count = static_cast<unsigned char>(count);
        r.length = static_cast<std::size_t>(a) - 2;
        if (in_.read(r.copy.data(), r.length) < r.length) return eof_inside_record();
        return {};
    }

    std::uint64_t offset() const { return in_.offset(); }

  private:
    result fault(status code, std::uint64_t at = 0, unsigned value = 0) {
        if (code == status::read_failed || code == status::too_short) at = in_.offset();
        // Every document holds bytes with bit 7 set (paragraph ends, return
        // records, $FF $FF): one that has none and $7F $7F for its end mark
        // went through a 7-bit text transfer.
        bool damage = code == status::bad_record || code == status::cut_record ||
                      code == status::no_end_marker;
        if (damage && in_.lost_bit_7()) return result{status::seven_bit, 0, 0};
        return result{code, at, value};
    }
    result eof_inside_record() {
        return fault(in_.failed() ? status::read_failed : status::cut_record, in_.offset());
    }

    reader in_;
    std::array<unsigned char, awp::Header_size> header_{};
};

// One byte of a text record as plain text; 0 means it shows nothing.
inline unsigned char awp_plain_char(unsigned char c) {
    if (c == awp::Code_sticky_space || c == awp::Code_tab || c == awp::Code_tab_fill) return ' ';
    return appleworks_to_ascii(c);
}

} // namespace conv
