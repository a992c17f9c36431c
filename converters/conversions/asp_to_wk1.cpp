// SPDX-License-Identifier: MIT
// An AppleWorks spreadsheet to a Lotus 1-2-3 release 2 worksheet, a row
// record at a time. The file is read twice when it can be, first to check
// it and find the area the cells cover, which the worksheet gives first.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "conversions/convert_sheet.h"
#include "formats/appleworks/asp_reader.h"
#include "formats/msdos/wk1_format.h"
#include "model/sheet_formula.h"
#include "support/le_bytes.h"

namespace conv {

namespace {

// A label byte as plain ASCII: AppleWorks 5 inverse characters become the
// plain ones, MouseText and control codes '?'.
constexpr char LabelChar(unsigned char c) {
    if (c >= 0x20 && c <= 0x7E) return static_cast<char>(c);
    if (c >= 0x80 && c <= 0x9F) return static_cast<char>(c - 0x40);
    if (c >= 0xA0 && c <= 0xBF) return static_cast<char>(c - 0x80);
    if (c >= 0xE0 && c <= 0xFE) return static_cast<char>(c - 0x80);
    return '?';
}

// LabelChar of every byte, looked up rather than worked out per character.
constexpr std::array<unsigned char, 256> Label_chars = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned c = 0; c < table.size(); ++c)
        table[c] = static_cast<unsigned char>(LabelChar(static_cast<unsigned char>(c)));
    return table;
}();

class wk1_out {
  public:
    explicit wk1_out(byte_sink& sink) : w_(sink) {}

    // The record's type and size words and its body, in place at once.
    void record(unsigned type, const unsigned char* body, std::size_t size) {
        unsigned char* at = w_.room(4 + size);
        le::put_word(at, type);
        le::put_word(at + 2, static_cast<unsigned>(size));
        copy_short(at + 4, body, size);
        w_.commit(4 + size);
    }
    // Starts a cell record's body in `b`: format, column, row; the size so far.
    static std::size_t cell_head(unsigned char* b, unsigned char format, unsigned col,
                                 unsigned row) {
        b[0] = format;
        le::put_word(b + 1, col);
        le::put_word(b + 3, row);
        return wk1::Cell_head;
    }
    bool flush() { return w_.flush(); }

  private:
    writer w_;
};

class converter {
  public:
    converter(asp_reader& rd, byte_sink& out, sheet_census& s) : rd_(rd), out_(out), s_(s) {}

    sheet_result run(const sheet_census& extent) {
        const auto& h = rd_.header();
        label_standard_ = h[asp::Label_format_at];
        value_standard_ = h[asp::Value_format_at];
        decimals_standard_ = h[asp::Value_decimals_at];
        begin(extent);
        sheet_result r;
        while (rd_.next_row(r)) {
            ++s_.rows;
            asp_cell c;
            while (rd_.next_cell(c, r))
                if (sheet_result bad = cell(c); !bad.ok()) return bad;
            if (!r.ok()) return r;
        }
        if (!r.ok()) return r;
        s_.end_offset = rd_.offset();
        out_.record(wk1::Eof, nullptr, 0);
        if (!out_.flush()) return sheet_result{sheet_status::write_failed};
        return {};
    }

  private:
    void begin(const sheet_census& extent) {
        const auto& h = rd_.header();
        unsigned char b[8];
        le::put_word(b, wk1::Version_wk1);
        out_.record(wk1::Bof, b, 2);
        le::put_word(b, 0);
        le::put_word(b + 2, 0);
        le::put_word(b + 4, extent.any_cell ? extent.last_col : 0);
        le::put_word(b + 6, extent.any_cell ? extent.last_row - 1 : 0);
        out_.record(wk1::Range, b, 8);
        b[0] = (h[asp::Recalc_frequency_at] | 0x20) == 'm' ? 0x00 : 0xFF;
        out_.record(wk1::Calc_mode, b, 1);
        b[0] = (h[asp::Recalc_order_at] | 0x20) == 'c' ? 0x01 : 0xFF;
        out_.record(wk1::Calc_order, b, 1);
        b[0] = h[asp::Protection_at] ? 1 : 0;
        out_.record(wk1::Protect, b, 1);
        b[0] = static_cast<unsigned char>(prefix(asp::Label_standard));
        out_.record(wk1::Label_format, b, 1);
        for (unsigned col = 0; col < asp::Columns; ++col) {
            unsigned char width = h[asp::Widths_at + col];
            if (width == asp::Default_width || width == 0) continue;
            le::put_word(b, col);
            b[2] = width;
            out_.record(wk1::Column_width, b, 3);
        }
    }

    // 1-2-3 protects a cell as a whole: one that takes neither labels nor
    // values. A cell open to either stays open.
    static unsigned char protection(const asp_cell& c) {
        return (c.flags & asp::Protected) == asp::Protected ? wk1::Fmt_protected : 0;
    }

    unsigned char value_format(const asp_cell& c) const {
        unsigned kind = c.flags & asp::Format_mask;
        unsigned decimals = c.second & asp::Decimals_mask;
        unsigned char base = protection(c);
        if (kind == asp::Value_standard || kind == 0) {
            // 1-2-3's standard format is general, which a sheet whose
            // standard is appropriate shows the same: the cell keeps
            // "standard". Any other standard is written out.
            if (value_standard_ == asp::Value_appropriate)
                return base | wk1::Fmt_special | wk1::Special_default;
            kind = value_standard_;
            decimals = decimals_standard_ & asp::Decimals_mask;
        }
        switch (kind) {
        case asp::Value_fixed:
            return base | wk1::Fmt_fixed | decimals;
        case asp::Value_dollars:
            return base | wk1::Fmt_currency | decimals;
        case asp::Value_commas:
            return base | wk1::Fmt_comma | decimals;
        case asp::Value_percent:
            return base | wk1::Fmt_percent | decimals;
        case asp::Value_appropriate:
            return base | wk1::Fmt_special | wk1::Special_general;
        default:
            return base | wk1::Fmt_special | wk1::Special_default;
        }
    }

    char prefix(unsigned char flags) const {
        unsigned j = flags & asp::Format_mask;
        if (j == asp::Label_standard || j == 0) j = label_standard_;
        if (j == asp::Label_right) return wk1::Prefix_right;
        if (j == asp::Label_centre) return wk1::Prefix_centre;
        return wk1::Prefix_left;
    }

    void label(const asp_cell& c, char lead, std::string_view text) {
        std::size_t n = wk1_out::cell_head(
            b_, protection(c) | wk1::Fmt_special | wk1::Special_default, c.col, c.row - 1);
        b_[n++] = static_cast<unsigned char>(lead);
        std::size_t length = std::min(text.size(), wk1::Max_label);
        auto bytes = reinterpret_cast<const unsigned char*>(text.data());
        // Printable ASCII stands for itself; only the rest is looked up.
        if (printable_run(bytes, length) == length) {
            copy_short(b_ + n, bytes, length);
            n += length;
        } else {
            for (std::size_t i = 0; i < length; ++i)
                b_[n++] = Label_chars[bytes[i]];
        }
        b_[n++] = 0;
        out_.record(wk1::Label, b_, n);
    }

    void number(const asp_cell& c) {
        std::size_t n = wk1_out::cell_head(b_, value_format(c), c.col, c.row - 1);
        le::put_number(b_ + n, c.value);
        out_.record(wk1::Number, b_, n + 8);
    }

    // The formula as Lotus code in code_, or false when 1-2-3 cannot
    // express it (counted under its cause).
    bool translate(const asp_cell& c) {
        sheet::translation t = sheet::read_appleworks(c.tokens, *f_);
        if (t == sheet::translation::ok)
            t = sheet::write_lotus(*f_, code_.size(), code_.data(), code_len_);
        if (t == sheet::translation::ok) return true;
        ++s_.kept_as_values;
        if (t == sheet::translation::malformed) ++s_.unreadable_formulas;
        if (t == sheet::translation::too_long) ++s_.long_formulas;
        return false;
    }

    void formula(const asp_cell& c, unsigned char format, double value) {
        std::size_t n = wk1_out::cell_head(b_, format, c.col, c.row - 1);
        le::put_number(b_ + n, value);
        n += 8;
        le::put_word(b_ + n, static_cast<unsigned>(code_len_));
        n += 2;
        for (std::size_t i = 0; i < code_len_; ++i)
            b_[n++] = code_[i];
        out_.record(wk1::Formula, b_, n);
    }

    sheet_result cell(const asp_cell& c) {
        if (c.row > wk1::Rows || c.col >= wk1::Columns) {
            sheet_result r{sheet_status::beyond_target, rd_.offset()};
            r.row = c.row;
            r.col = c.col;
            return r;
        }
        switch (c.kind) {
        case asp_cell_kind::label:
            label(c, prefix(c.flags), c.text);
            break;
        case asp_cell_kind::repeat:
            label(c, wk1::Prefix_repeat, c.text);
            break;
        case asp_cell_kind::number:
            number(c);
            break;
        case asp_cell_kind::formula:
            if (translate(c))
                formula(c, value_format(c), c.value);
            else
                number(c);
            break;
        case asp_cell_kind::text_formula:
            if (translate(c)) {
                // A text result follows its formula in a string record; the
                // flags hold a label's alignment, not a number format.
                unsigned char format = protection(c) | wk1::Fmt_special | wk1::Special_default;
                formula(c, format, 0);
                std::size_t n = wk1_out::cell_head(b_, format, c.col, c.row - 1);
                for (char ch : c.text)
                    b_[n++] = static_cast<unsigned char>(LabelChar(static_cast<unsigned char>(ch)));
                b_[n++] = 0;
                out_.record(wk1::String, b_, n);
            } else {
                ++s_.kept_as_labels;
                label(c, prefix(c.flags), c.text);
            }
            break;
        }
        return {};
    }

    asp_reader& rd_;
    wk1_out out_;
    sheet_census& s_;
    unsigned char label_standard_ = asp::Label_left, value_standard_ = asp::Value_appropriate,
                  decimals_standard_ = 0;
    std::unique_ptr<sheet::formula> f_ = std::make_unique<sheet::formula>();
    std::array<unsigned char, wk1::Max_code> code_{};
    std::size_t code_len_ = 0;
    unsigned char b_[wk1::Cell_head + 8 + 2 + wk1::Max_code + 16]{};
};

} // namespace

sheet_result asp_to_wk1(byte_source& in, byte_sink& out, sheet_census* census) {
    sheet_census local;
    sheet_census& s = census ? *census : local;
    auto rd = std::make_unique<asp_reader>(in);
    // The first pass checks the whole file and finds the area it covers; a
    // source that cannot be read twice (a pipe) gives the area its header
    // keeps instead.
    sheet_census extent;
    bool twice = rd->rewind();
    if (twice) {
        if (sheet_result r = walk_asp(in, &extent); !r.ok()) return r;
        if (!rd->rewind()) return sheet_result{sheet_status::read_failed};
    }
    s = sheet_census{};
    if (sheet_result r = rd->open(); !r.ok()) return r;
    s.min_version = rd->min_version();
    if (!twice) {
        const auto& h = rd->header();
        extent.last_row = le::word(h.data() + asp::Last_row_at);
        extent.last_col = h[asp::Last_column_at];
        extent.any_cell = extent.last_row > 0;
    }
    if (extent.last_row > wk1::Rows) extent.last_row = wk1::Rows;
    if (extent.last_col >= wk1::Columns) extent.last_col = wk1::Columns - 1;
    auto conv = std::make_unique<converter>(*rd, out, s);
    sheet_result r = conv->run(extent);
    if (r.ok()) {
        s.labels = extent.labels;
        s.repeats = extent.repeats;
        s.numbers = extent.numbers;
        s.formulas = extent.formulas;
        s.text_formulas = extent.text_formulas;
        s.last_row = extent.last_row;
        s.last_col = extent.last_col;
        s.any_cell = extent.any_cell;
    }
    return r;
}

} // namespace conv
