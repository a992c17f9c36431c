// SPDX-License-Identifier: MIT
#include "formats/appleworks/asp_reader.h"

#include "support/le_bytes.h"

namespace conv {

namespace {

// A zero byte matches nothing, since the view leaves out the literal's closing zero.
bool OneOf(unsigned char c, std::string_view letters) {
    return letters.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

// Every fault goes through here so that the cause found first wins: a failed read outranks
// whatever code the caller gives, as the bytes it judged by may simply not have arrived.
sheet_result asp_reader::fault(sheet_status code, std::uint64_t at, unsigned value) {
    if (in_.failed()) return sheet_result{sheet_status::read_failed, in_.offset(), 0};
    // Row records always hold bytes with bit 7 set: a sheet that has none
    // and $7F $7F for its marks went through a 7-bit text transfer.
    bool damage = code == sheet_status::asp_bad_row || code == sheet_status::asp_cut ||
                  code == sheet_status::asp_no_end || code == sheet_status::asp_bad_cell;
    // Only the four row and cell codes are replaced; a bad version or setting in the header keeps
    // its own code.
    if (damage && in_.lost_bit_7()) code = sheet_status::asp_seven_bit;
    sheet_result r;
    r.code = code;
    r.offset = at;
    r.value = value;
    return r;
}

// Must succeed before next_row(), which expects the reader to stand at the first row's length
// word.
sheet_result asp_reader::open() {
    for (std::size_t i = 0; i < header_.size(); ++i) {
        int c = in_.get();
        if (c < 0) return fault(sheet_status::asp_too_short, in_.offset());
        header_[i] = static_cast<unsigned char>(c);
    }
    unsigned version = header_[asp::Min_version_at];
    if (version != 0 && version != asp::Version_30)
        return fault(sheet_status::asp_bad_version, asp::Min_version_at, version);
    // AppleWorks always sets these; other files seldom have them by chance.
    if (!OneOf(header_[asp::Recalc_order_at], "RrCc"))
        return fault(sheet_status::asp_bad_settings, asp::Recalc_order_at,
                     header_[asp::Recalc_order_at]);
    if (!OneOf(header_[asp::Recalc_frequency_at], "AaMm"))
        return fault(sheet_status::asp_bad_settings, asp::Recalc_frequency_at,
                     header_[asp::Recalc_frequency_at]);
    if (version != 0) {
        // A 3.0 file has a 2-byte dummy word before the first row.
        for (int i = 0; i < 2; ++i)
            if (in_.get() < 0) return fault(sheet_status::asp_cut, in_.offset());
    }
    return {};
}

// False means either the end mark or a fault, and only `r` tells them apart: it is ok at the end
// mark.
bool asp_reader::next_row(sheet_result& r) {
    std::uint64_t start = in_.offset();
    int lo = in_.get();
    int hi = lo < 0 ? -1 : in_.get();
    // No byte at all means the rows stopped without an end mark; a single byte, below, means the
    // file was cut inside a length word.
    if (lo < 0) {
        r = fault(sheet_status::asp_no_end, start);
        return false;
    }
    if (hi < 0) {
        r = fault(sheet_status::asp_cut, in_.offset());
        return false;
    }
    unsigned length = static_cast<unsigned>(lo) | static_cast<unsigned>(hi) << 8;
    if (length == asp::End_word) {
        r = {};
        return false;
    }
    // The row number and at least the end-of-row byte.
    if (length < 3) {
        r = fault(sheet_status::asp_bad_row, start, length);
        return false;
    }
    body_offset_ = in_.offset();
    // Taken apart where the reader holds it when it is there whole.
    if (auto [ahead, size] = in_.buffered(); size >= length) {
        // Nothing is copied here, so `body_` and the text of cells made from it hold only until
        // the next row is read. next_cell() reads nothing from `in_`, which keeps them good for
        // the whole row.
        body_ = ahead;
        in_.take(length);
    } else if (in_.read(row_copy_.data(), length) < length) {
        r = fault(sheet_status::asp_cut, in_.offset());
        return false;
    } else {
        body_ = row_copy_.data();
    }
    body_len_ = length;
    row_ = le::word(body_);
    if (row_ == 0) {
        r = fault(sheet_status::asp_bad_row, body_offset_, 0);
        return false;
    }
    // Cells start after the two bytes of the row number.
    at_ = 2;
    col_ = 0;
    r = {};
    return true;
}

// Works through the row's control bytes until one yields a cell. The body 01 00 82 03 00 41 42 FF
// is row 1: $82 moves to column 2, $03 takes three bytes, flags 0 and the label "AB", and $FF ends
// the row at byte 8 of 8.
bool asp_reader::next_cell(asp_cell& c, sheet_result& r) {
    r = {};
    for (;;) {
        if (at_ >= body_len_) {
            r = fault(sheet_status::asp_bad_row, body_offset_ + at_);
            return false;
        }
        std::uint64_t where = body_offset_ + at_;
        unsigned char control = body_[at_++];
        if (control == asp::End_of_row) {
            // The end mark must be the row's last byte; when it is, `r` stays ok and false just
            // means no more cells.
            if (at_ != body_len_) r = fault(sheet_status::asp_bad_row, where, control);
            return false;
        }
        // $FF was dealt with above, so this is a skip of 1 to 126 columns.
        if (control > asp::Skip_base) {
            col_ += control - asp::Skip_base;
            continue;
        }
        if (control == 0 || control == asp::Skip_base || at_ + control > body_len_) {
            r = fault(sheet_status::asp_bad_row, where, control);
            return false;
        }
        const unsigned char* e = body_ + at_;
        std::size_t n = control;
        at_ += n;
        c = asp_cell{};
        // Columns count from 0, while rows count from 1.
        c.col = col_++;
        c.row = row_;
        c.flags = e[0];
        auto text = [](const unsigned char* p, std::size_t len) {
            return std::string_view(reinterpret_cast<const char*>(p), len);
        };
        auto bad = [&] {
            r = fault(sheet_status::asp_bad_cell, where + 1, e[0]);
            return false;
        };
        if (!(c.flags & asp::Is_value)) {
            if (c.flags & asp::Is_constant) {
                if (n < 2) return bad();
                c.kind = asp_cell_kind::repeat;
                c.text = text(e + 1, 1);
            } else {
                c.kind = asp_cell_kind::label;
                c.text = text(e + 1, n - 1);
            }
            return true;
        }
        if (n < 2) return bad();
        c.second = e[1];
        if (c.flags & asp::Is_constant) {
            // Two lead bytes and an eight-byte number make ten.
            if (n < 10) return bad();
            c.kind = asp_cell_kind::number;
            c.value = le::number(e + 2);
            return true;
        }
        if (c.second & asp::Text_result) {
            // The size test comes first so that e[2] is there to read. With n = 9 and e[2] = 4,
            // the text is bytes 3 to 6 and the tokens are bytes 7 and 8.
            if (n < 3 || 3 + static_cast<std::size_t>(e[2]) > n) return bad();
            c.kind = asp_cell_kind::text_formula;
            c.text = text(e + 3, e[2]);
            c.tokens = text(e + 3 + e[2], n - 3 - e[2]);
            return true;
        }
        if (n < 10) return bad();
        c.kind = asp_cell_kind::formula;
        c.value = le::number(e + 2);
        c.tokens = text(e + 10, n - 10);
        return true;
    }
}

// `census` may be null. After a fault it holds the counts up to that point, with `end_offset` not
// filled in.
sheet_result walk_asp(byte_source& in, sheet_census* census) {
    sheet_census local;
    sheet_census& s = census ? *census : local;
    s = sheet_census{};
    asp_reader rd(in);
    if (sheet_result r = rd.open(); !r.ok()) return r;
    s.min_version = rd.min_version();
    sheet_result r;
    while (rd.next_row(r)) {
        ++s.rows;
        asp_cell c;
        while (rd.next_cell(c, r)) {
            switch (c.kind) {
            case asp_cell_kind::label:
                ++s.labels;
                break;
            case asp_cell_kind::repeat:
                ++s.repeats;
                break;
            case asp_cell_kind::number:
                ++s.numbers;
                break;
            case asp_cell_kind::formula:
                ++s.formulas;
                break;
            case asp_cell_kind::text_formula:
                ++s.text_formulas;
                break;
            }
            s.cover(c.row, c.col);
        }
        // Tested before the loop calls next_row() again, which would overwrite a cell fault in
        // `r`.
        if (!r.ok()) return r;
    }
    if (!r.ok()) return r;
    s.end_offset = rd.offset();
    return {};
}

} // namespace conv
