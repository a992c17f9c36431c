// SPDX-License-Identifier: MIT
#include "formats/msdos/wk1_reader.h"

#include <cstring>

#include "support/le_bytes.h"

namespace conv {

// Turns a worksheet's byte stream into typed items, one record at a time. open() must run first,
// since it consumes and checks the version record; next() then loops over record(), which leaves
// the body's place and length in body_ and length_ for the decoding that follows. An item's text
// and code are views into that body, so they must be used before the following call to next().
// Faults pass through one helper that reports a failed read in place of the format error it would
// otherwise look like. walk_wk1 drives the same calls to tally the cells.
sheet_result wk1_reader::fault(sheet_status code, std::uint64_t at, unsigned value) const {
    if (in_.failed()) return sheet_result{sheet_status::read_failed, in_.offset(), 0};
    sheet_result r;
    r.code = code;
    r.offset = at;
    r.value = value;
    return r;
}

// Inline in next(), which takes every record of the file through it.
__attribute__((always_inline)) inline bool wk1_reader::record(unsigned& type, sheet_result& r) {
    // Noted before any byte is taken, so that a fault found later in the body can still point to
    // the record's first byte.
    start_ = in_.offset();
    // Taken where the reader holds it when it is there whole.
    if (auto [ahead, size] = in_.buffered();
        size >= 4 && size - 4 >= (length_ = le::word(ahead + 2))) {
        // The test above has already set length_ from the head: with a length word of 7, the 11
        // bytes of head and body must all be in the buffer. Nothing is copied here.
        type = le::word(ahead);
        body_ = ahead + 4;
        in_.take(4 + length_);
        r = {};
        return true;
    }
    // The copy holds $FFFF bytes, the most a length word can state, so the read below needs no
    // bounds check.
    body_ = record_copy_.data();
    unsigned char head[4];
    // No bytes at all means the file stopped between records without an end record; one to three
    // mean it was cut inside a head.
    if (std::size_t got = in_.read(head, sizeof head); got < sizeof head) {
        r = fault(got == 0 ? sheet_status::wk1_no_end : sheet_status::wk1_cut,
                  got == 0 ? start_ : in_.offset());
        return false;
    }
    type = le::word(head);
    length_ = le::word(head + 2);
    if (in_.read(record_copy_.data(), length_) < length_) {
        r = fault(sheet_status::wk1_cut, in_.offset());
        return false;
    }
    r = {};
    return true;
}

sheet_result wk1_reader::open() {
    unsigned type = 0;
    sheet_result r;
    if (!record(type, r)) {
        // Apart from a failed read, a first record that can't be taken whole means the file is of
        // another kind, not a damaged worksheet.
        if (r.code == sheet_status::read_failed) return r;
        return fault(sheet_status::wk1_not_lotus, 0);
    }
    if (type != wk1::Bof || length_ != 2) return fault(sheet_status::wk1_not_lotus, 0);
    unsigned version = le::word(body_);
    // A range, so $0405 passes as well as the two named versions. The 4 below is the version
    // word's offset, just after the record's head.
    if (version < wk1::Version_wks || version > wk1::Version_wk1)
        return fault(sheet_status::wk1_bad_version, 4, version);
    return {};
}

bool wk1_reader::next(wk1_item& it, sheet_result& r) {
    for (;;) {
        unsigned type = 0;
        if (!record(type, r)) return false;
        const unsigned char* b = body_;
        // Sets a minimum only: a longer body is accepted and its extra bytes are ignored.
        auto need = [&](std::size_t size) {
            if (length_ >= size) return true;
            r = fault(sheet_status::wk1_bad_record, start_, type);
            return false;
        };
        // Ends at the NUL or, when there is none, at the end of the body, so it can't run into the
        // next record.
        auto text = [&](std::size_t from) {
            if (from >= length_) return std::string_view();
            const void* nul = std::memchr(b + from, 0, length_ - from);
            std::size_t end =
                nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - b)
                    : length_;
            return std::string_view(reinterpret_cast<const char*>(b + from), end - from);
        };
        // Cleared for each record, so that no field of the previous item shows through.
        it = wk1_item{};
        // record() has left r ok, which is how the caller tells this end from a fault.
        if (type == wk1::Eof) return false;
        switch (type) {
        case wk1::Integer:
        case wk1::Number:
        case wk1::Label:
        case wk1::Formula:
        case wk1::String:
            if (!need(wk1::Cell_head)) return false;
            it.format = b[0];
            it.col = le::word(b + 1);
            it.row = le::word(b + 3);
            break;
        default:
            break;
        }
        switch (type) {
        case wk1::Integer:
            if (!need(wk1::Cell_head + 2)) return false;
            it.kind = wk1_item_kind::number;
            it.value = le::signed_word(b + wk1::Cell_head);
            return true;
        case wk1::Number:
            if (!need(wk1::Cell_head + 8)) return false;
            it.kind = wk1_item_kind::number;
            it.value = le::number(b + wk1::Cell_head);
            return true;
        case wk1::Label:
            it.kind = wk1_item_kind::label;
            if (!without_label_text_) it.text = text(wk1::Cell_head);
            return true;
        case wk1::String:
            it.kind = wk1_item_kind::text_result;
            it.text = text(wk1::Cell_head);
            return true;
        case wk1::Formula: {
            // Must come before the code length is read at offset 13. The second check then covers
            // the code itself: 20 bytes of code need a body of 35.
            if (!need(wk1::Cell_head + 10)) return false;
            std::size_t code_length = le::word(b + wk1::Cell_head + 8);
            if (!need(wk1::Cell_head + 10 + code_length)) return false;
            it.kind = wk1_item_kind::formula;
            it.value = le::number(b + wk1::Cell_head);
            it.code = std::string_view(reinterpret_cast<const char*>(b + wk1::Cell_head + 10),
                                       code_length);
            return true;
        }
        case wk1::Column_width:
            if (!need(3)) return false;
            it.kind = wk1_item_kind::column_width;
            it.col = le::word(b);
            it.format = b[2];
            return true;
        case wk1::Window1:
            if (!need(wk1::Window1_width_at + 2)) return false;
            it.kind = wk1_item_kind::standard_width;
            it.format = static_cast<unsigned char>(le::word(b + wk1::Window1_width_at) & 0xFF);
            return true;
        case wk1::Calc_mode:
        case wk1::Calc_order:
        case wk1::Protect:
        case wk1::Label_format:
            if (!need(1)) return false;
            it.kind = type == wk1::Calc_mode    ? wk1_item_kind::calc_mode
                      : type == wk1::Calc_order ? wk1_item_kind::calc_order
                      : type == wk1::Protect    ? wk1_item_kind::protect
                                                : wk1_item_kind::label_format;
            it.format = b[0];
            return true;
        default:
            break; // ranges, names, print and graph settings: nothing AppleWorks keeps
        }
    }
}

sheet_result walk_wk1(byte_source& in, sheet_census* census) {
    sheet_census local;
    sheet_census& s = census ? *census : local;
    s = sheet_census{};
    wk1_reader rd(in);
    if (sheet_result r = rd.open(); !r.ok()) return r;
    wk1_item it;
    sheet_result r;
    while (rd.next(it, r)) {
        switch (it.kind) {
        case wk1_item_kind::label:
            ++s.labels;
            break;
        case wk1_item_kind::number:
            ++s.numbers;
            break;
        case wk1_item_kind::formula:
            ++s.formulas;
            break;
        case wk1_item_kind::text_result:
            ++s.text_formulas;
            break;
        default:
            // Goes on to the next record, so widths and settings don't enlarge the area the cells
            // cover.
            continue;
        }
        // Rows are passed counted from 1 and columns from 0: the top left cell gives 1, 0.
        s.cover(it.row + 1, it.col);
    }
    // next() returns false both at the end and on a fault; only r tells them apart. After a fault
    // the census keeps the counts made so far, but no end offset.
    if (!r.ok()) return r;
    s.end_offset = rd.offset();
    return {};
}

} // namespace conv
