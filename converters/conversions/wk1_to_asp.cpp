// SPDX-License-Identifier: MIT
// A Lotus 1-2-3 worksheet to an AppleWorks spreadsheet. The worksheet is
// read a first time to check it and learn what the AppleWorks header must
// say (widths, the last row, whether 3.0 is needed), then again to write
// the rows. Worksheets keep their cells row by row, which is streamed a
// row at a time; one whose cells come in another order is written in bands
// of rows, a pass over the file for each band, so memory stays bounded.
#include <algorithm>
#include <bitset>
#include <cstring>
#include <memory>
#include <vector>

#include "conversions/convert_sheet.h"
#include "formats/appleworks/asp_format.h"
#include "formats/msdos/wk1_dates.h"
#include "formats/msdos/wk1_reader.h"
#include "model/sheet_formula.h"
#include "support/le_bytes.h"

namespace conv {

namespace {

constexpr std::size_t Max_label = asp::Entry_max - 1; // after the flags byte
constexpr std::size_t Band_cells = 16384;             // cells held at once, out of order
constexpr unsigned char Max_width = 75;               // what an AppleWorks screen shows

// A cell waiting for its row to be written, as AppleWorks will hold it.
struct pending {
    unsigned row = 0, col = 0; // from 0
    std::uint32_t order = 0;   // in the file, so a later record for a cell wins
    unsigned char length = 0;
    std::array<unsigned char, asp::Entry_max> entry{};
};

unsigned char AspFormat(unsigned char lotus, unsigned char& decimals) {
    unsigned kind = lotus >> 4 & 0x07, digits = lotus & 0x0F;
    decimals = static_cast<unsigned char>(std::min(digits, 7u));
    switch (kind) {
    case 0:
        return asp::Value_fixed;
    case 1:
        return asp::Value_appropriate; // scientific: AppleWorks has none
    case 2:
        return asp::Value_dollars;
    case 3:
        return asp::Value_percent;
    case 4:
        return asp::Value_commas;
    case 7:
        decimals = 0;
        return digits == 1 ? asp::Value_appropriate : asp::Value_standard;
    default:
        decimals = 0;
        return asp::Value_standard;
    }
}

// What labels lost: characters of other sets, and ASCII's own control
// codes (a formula's @CHAR(13) kept as a label holds a CR).
struct replacements {
    std::uint64_t outside_ascii = 0, control_codes = 0;
};

char PlainChar(char c, replacements& replaced) {
    if (c >= 0x20 && c <= 0x7E) return c;
    auto byte = static_cast<unsigned char>(c);
    ++(byte < 0x20 || byte == 0x7F ? replaced.control_codes : replaced.outside_ascii);
    return '?';
}

// `text` into `out` as PlainChar makes each byte, printable runs at once.
// Copies a label of 16 to 127 bytes sixteen at a time as it checks them:
// false (having copied some) when one is not printable ASCII.
bool CopiedPrintable(const unsigned char* from, std::size_t n, unsigned char* to) {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x20), above = _mm_set1_epi8(0x7E);
    auto block = [&](std::size_t at) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), b);
        return _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(b, below), _mm_cmpgt_epi8(b, above)));
    };
    int outside = 0;
    for (std::size_t at = 0; at + 16 < n; at += 16)
        outside |= block(at);
    return (outside | block(n - 16)) == 0;
#else
    if (!all_printable({reinterpret_cast<const char*>(from), n})) return false;
    copy_short(to, from, n);
    return true;
#endif
}

void CopyPlain(std::string_view text, unsigned char* out, replacements& replaced) {
    auto bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Plain already, as most labels are.
    if (text.size() >= 16 && text.size() <= asp::Entry_max) {
        if (CopiedPrintable(bytes, text.size(), out)) return;
    } else if (all_printable(text)) {
        return copy_short(out, text);
    }
    for (std::size_t i = 0; i < text.size();) {
        std::size_t run = printable_run(bytes + i, text.size() - i);
        copy_short(out + i, bytes + i, run);
        i += run;
        if (i < text.size()) {
            out[i] = static_cast<unsigned char>(PlainChar(text[i], replaced));
            ++i;
        }
    }
}

// What the first pass learns.
struct sheet_plan {
    std::array<unsigned char, asp::Columns> widths{};
    std::array<bool, asp::Columns> width_set{};
    unsigned char standard_width = asp::Default_width;
    bool by_columns = false, manual = false;
    bool protect = false;                 // 1-2-3's global protection
    char label_prefix = wk1::Prefix_left; // what "standard" labels carry
    bool in_order = true;
    bool needs_30 = false;
    sheet_census area; // the cells' last row and column
    std::array<std::uint32_t, asp::Max_row> cells_in_row{};
    // Cells that formulas AppleWorks keeps refer to: a date among them
    // keeps its number.
    std::array<std::bitset<asp::Columns>, asp::Max_row> used{};
};

// Turns worksheet items into AppleWorks cell entries.
class cell_maker {
  public:
    cell_maker(sheet_census& s, const sheet_plan& plan) : s_(s), plan_(plan) {}

    // Makes the entry for a cell item; false for items that are not cells.
    bool make(const wk1_item& it, pending& p) {
        p.row = it.row;
        p.col = it.col;
        // 1-2-3 protects a cell as a whole; AppleWorks keeps labels and
        // values out of it separately.
        protection_ = it.format & wk1::Fmt_protected ? asp::Protected : 0;
        switch (it.kind) {
        case wk1_item_kind::label:
            label(it.text, p);
            return true;
        case wk1_item_kind::number:
            constant(it.format, it.value, p);
            return true;
        case wk1_item_kind::formula:
            formula(it, p);
            return true;
        default:
            return false;
        }
    }

    // A formula's text result, which follows its formula record.
    void text_result(std::string_view text, pending& p) {
        if (!formula_ok_) {
            // Kept as what it showed: a label, in place of the number or
            // date its formula record gave.
            if (p.entry[0] & asp::Is_value) {
                --s_.numbers;
            } else {
                --s_.labels;
                --s_.date_labels;
            }
            ++s_.kept_as_labels;
            label("'" + std::string(text), p);
            return;
        }
        std::size_t n = std::min(text.size(), Max_label - 2 - tokens_len_);
        if (n < text.size()) ++s_.shortened_labels;
        p.entry[0] = asp::Is_value | asp::Label_standard | protection_;
        p.entry[1] = asp::Second_always | asp::Text_result;
        p.entry[2] = static_cast<unsigned char>(n);
        CopyPlain(text.substr(0, n), p.entry.data() + 3, replaced);
        std::copy_n(tokens_.begin(), tokens_len_, p.entry.begin() + 3 + n);
        p.length = static_cast<unsigned char>(3 + n + tokens_len_);
        needs_30 = true;
        ++s_.text_formulas;
    }

    // Calls `mark(col, row)` (from 0) for every cell the last formula made
    // refers to, when it stays a formula.
    template <typename F> void each_reference(const wk1_item& it, F mark) const {
        if (it.kind != wk1_item_kind::formula || !formula_ok_) return;
        for (std::uint16_t i = 0; i < f_->size(); ++i) {
            const sheet::node& n = (*f_)[i];
            if (n.kind != sheet::node_kind::cell && n.kind != sheet::node_kind::range) continue;
            auto at = [&](const sheet::cell_ref& r, int& col, int& row) {
                col = r.col_abs ? r.col : static_cast<int>(it.col) + r.col;
                row = r.row_abs ? r.row : static_cast<int>(it.row) + r.row;
            };
            int c1, r1, c2, r2;
            at(n.a, c1, r1);
            at(n.kind == sheet::node_kind::range ? n.b : n.a, c2, r2);
            mark(std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2));
        }
    }

    bool needs_30 = false;
    replacements replaced;

  private:
    void label(std::string_view text, pending& p) {
        unsigned char justify = asp::Label_left;
        if (!text.empty() && text[0] == plan_.label_prefix) {
            justify = asp::Label_standard;
            text.remove_prefix(1);
        } else if (!text.empty()) {
            switch (text[0]) {
            case wk1::Prefix_right:
                justify = asp::Label_right;
                text.remove_prefix(1);
                break;
            case wk1::Prefix_centre:
                justify = asp::Label_centre;
                text.remove_prefix(1);
                break;
            case wk1::Prefix_repeat:
                text.remove_prefix(1);
                if (!text.empty() && text.find_first_not_of(text[0]) == std::string_view::npos) {
                    p.entry[0] = asp::Is_constant | 0x01 | protection_;
                    p.entry[1] = static_cast<unsigned char>(PlainChar(text[0], replaced));
                    p.length = 2;
                    ++s_.repeats;
                    return;
                }
                break;
            case wk1::Prefix_left:
            case '|':
                text.remove_prefix(1);
                break;
            default:
                break;
            }
        }
        if (text.size() > Max_label) {
            ++s_.shortened_labels;
            text = text.substr(0, Max_label);
        }
        p.entry[0] = justify | protection_;
        CopyPlain(text, p.entry.data() + 1, replaced);
        p.length = static_cast<unsigned char>(1 + text.size());
        ++s_.labels;
    }

    void constant(unsigned char format, double value, pending& p) {
        if (wk1::date_style style = wk1::DateStyle(format); style != wk1::date_style::none) {
            // AppleWorks has no date formats: a date no formula uses becomes
            // the label 1-2-3 showed, right-aligned as 1-2-3 shows numbers.
            char text[16];
            bool used = plan_.used[p.row].test(p.col);
            std::size_t n = used ? 0 : wk1::DateText(style, value, text, sizeof text);
            if (n > 0) {
                p.entry[0] = asp::Label_right | protection_;
                std::copy_n(text, n, p.entry.begin() + 1);
                p.length = static_cast<unsigned char>(1 + n);
                ++s_.labels;
                ++s_.date_labels;
                return;
            }
            if (used) ++s_.dates_kept; // else 1-2-3 showed no date for it either
        }
        unsigned char decimals;
        p.entry[0] = asp::Is_value | asp::Is_constant | AspFormat(format, decimals) | protection_;
        p.entry[1] = decimals;
        le::put_number(p.entry.data() + 2, value);
        p.length = 10;
        ++s_.numbers;
    }

    void formula(const wk1_item& it, pending& p) {
        ++s_.formulas;
        bool needs = false;
        int col = static_cast<int>(it.col), row = static_cast<int>(it.row);
        sheet::translation t = sheet::read_lotus(it.code, col, row, *f_);
        if (t == sheet::translation::ok)
            t = sheet::write_appleworks(*f_, col, row, Max_label - 9, tokens_.data(), tokens_len_,
                                        needs);
        formula_ok_ = t == sheet::translation::ok;
        if (!formula_ok_) {
            ++s_.kept_as_values;
            if (t == sheet::translation::malformed) ++s_.unreadable_formulas;
            if (t == sheet::translation::too_long) ++s_.long_formulas;
            --s_.numbers; // counted again as the value
            constant(it.format, it.value, p);
            return;
        }
        needs_30 = needs_30 || needs;
        if (wk1::DateStyle(it.format) != wk1::date_style::none) ++s_.dates_kept;
        unsigned char decimals;
        p.entry[0] = asp::Is_value | AspFormat(it.format, decimals) | protection_;
        p.entry[1] = asp::Second_always | decimals;
        le::put_number(p.entry.data() + 2, it.value);
        std::copy_n(tokens_.begin(), tokens_len_, p.entry.begin() + 10);
        p.length = static_cast<unsigned char>(10 + tokens_len_);
    }

    sheet_census& s_;
    const sheet_plan& plan_;
    unsigned char protection_ = 0; // of the cell being made
    std::unique_ptr<sheet::formula> f_ = std::make_unique<sheet::formula>();
    std::array<unsigned char, asp::Entry_max> tokens_{};
    std::size_t tokens_len_ = 0;
    bool formula_ok_ = false;
};

class asp_out {
  public:
    explicit asp_out(byte_sink& sink) : w_(sink) {}

    void header(const sheet_plan& plan) {
        std::array<unsigned char, asp::Header_size> h{};
        unsigned used = 0, shown = 0;
        for (unsigned col = 0; col < asp::Columns; ++col) {
            unsigned char width = plan.width_set[col] ? plan.widths[col] : plan.standard_width;
            width = std::clamp<unsigned char>(width, 1, Max_width);
            h[asp::Widths_at + col] = width;
            if (shown == col && used + width <= 75) {
                used += width;
                ++shown;
            }
        }
        h[asp::Recalc_order_at] = plan.by_columns ? 'C' : 'R';
        h[asp::Recalc_frequency_at] = plan.manual ? 'M' : 'A';
        const sheet_census& area = plan.area;
        le::put_word(h.data() + asp::Last_row_at, area.any_cell ? area.last_row : 0);
        h[asp::Last_column_at] = static_cast<unsigned char>(area.any_cell ? area.last_col + 1 : 0);
        h[asp::Windows_at] = '1';
        // One window, its first row and column at the top left (the window
        // counts columns from 1), as many columns as fit the screen.
        std::size_t w = asp::Window_at;
        h[w + 0] = plan.label_prefix == wk1::Prefix_right    ? asp::Label_right
                   : plan.label_prefix == wk1::Prefix_centre ? asp::Label_centre
                                                             : asp::Label_left;
        h[w + 1] = asp::Value_appropriate;
        h[w + 3] = 1;  // the line with the column letters
        h[w + 11] = 1; // first body row
        h[w + 13] = 1; // first body column
        h[w + 14] = 2; // screen line of the first body row
        h[w + 15] = 4; // screen column of the first body column
        h[w + 16] = 18;
        h[w + 18] = static_cast<unsigned char>(shown);
        h[w + 19] = 19;
        h[w + 20] = 78;
        h[w + 21] = static_cast<unsigned char>(used);
        h[asp::Protection_at] = plan.protect ? 1 : 0;
        // The printer settings of a new sheet.
        h[asp::Platen_at] = 80;
        h[asp::Platen_at + 3] = 10;  // characters per inch
        h[asp::Platen_at + 4] = 110; // paper length
        h[asp::Platen_at + 7] = 6;   // lines per inch
        h[asp::Platen_at + 8] = 'S'; // single spacing
        h[asp::Min_version_at] = plan.needs_30 ? asp::Version_30 : 0;
        w_.put(h.data(), h.size());
        if (plan.needs_30) {
            // The word AppleWorks 3.0 puts before the first row.
            w_.put(0x1E);
            w_.put(0x7F);
        }
    }

    // One row record of cells sorted by column, laid out in place.
    void row(const pending* cells, std::size_t count) {
        if (count == 0) return;
        std::size_t size = 2 + 1;
        unsigned next = 0;
        for (std::size_t i = 0; i < count; ++i) {
            size += skips(cells[i].col - next) + 1 + cells[i].length;
            next = cells[i].col + 1;
        }
        unsigned char* start = w_.room(2 + size);
        unsigned char* at = start;
        le::put_word(at, static_cast<unsigned>(size));
        le::put_word(at + 2, cells[0].row + 1);
        at += 4;
        next = 0;
        for (std::size_t i = 0; i < count; ++i) {
            for (unsigned gap = cells[i].col - next; gap > 0;) {
                unsigned step = std::min(gap, 0x7Eu);
                *at++ = static_cast<unsigned char>(asp::Skip_base + step);
                gap -= step;
            }
            *at++ = cells[i].length;
            copy_short(at, cells[i].entry.data(), cells[i].length);
            at += cells[i].length;
            next = cells[i].col + 1;
        }
        *at++ = asp::End_of_row;
        w_.commit(static_cast<std::size_t>(at - start));
    }

    bool finish() {
        put_word(asp::End_word);
        return w_.flush();
    }

  private:
    static std::size_t skips(unsigned gap) { return (gap + 0x7D) / 0x7E; }
    void put_word(unsigned v) {
        w_.put(static_cast<unsigned char>(v & 0xFF));
        w_.put(static_cast<unsigned char>(v >> 8 & 0xFF));
    }
    writer w_;
};

sheet_result Beyond(const wk1_item& it, std::uint64_t at) {
    sheet_result r{sheet_status::beyond_target, at};
    r.row = it.row + 1;
    r.col = it.col;
    return r;
}

bool IsCell(const wk1_item& it) {
    return it.kind == wk1_item_kind::label || it.kind == wk1_item_kind::number ||
           it.kind == wk1_item_kind::formula || it.kind == wk1_item_kind::text_result;
}

// The first pass: checks every record and cell position, and fills the plan.
sheet_result Plan(wk1_reader& rd, sheet_plan& plan) {
    if (sheet_result r = rd.open(); !r.ok()) return r;
    sheet_census scratch;
    cell_maker maker(scratch, plan);
    wk1_item it;
    sheet_result r;
    pending p;
    unsigned prev_row = 0, prev_col = 0;
    bool seen = false, after_formula = false;
    while (rd.next(it, r)) {
        switch (it.kind) {
        case wk1_item_kind::column_width:
            if (it.col < asp::Columns) {
                plan.widths[it.col] = it.format;
                plan.width_set[it.col] = true;
            }
            continue;
        case wk1_item_kind::standard_width:
            if (it.format) plan.standard_width = it.format;
            continue;
        case wk1_item_kind::calc_mode:
            plan.manual = it.format == 0;
            continue;
        case wk1_item_kind::calc_order:
            plan.by_columns = it.format == 1;
            continue;
        case wk1_item_kind::protect:
            plan.protect = it.format != 0;
            continue;
        case wk1_item_kind::label_format:
            if (it.format == wk1::Prefix_right || it.format == wk1::Prefix_centre ||
                it.format == wk1::Prefix_left)
                plan.label_prefix = static_cast<char>(it.format);
            continue;
        default:
            break;
        }
        if (it.col >= asp::Columns || it.row >= asp::Max_row) return Beyond(it, rd.offset());
        if (it.kind == wk1_item_kind::text_result) {
            // It belongs to the formula just before it, or to nothing.
            if (after_formula && it.row == prev_row && it.col == prev_col)
                maker.text_result(it.text, p);
            after_formula = false;
            continue;
        } else {
            // Only formulas tell the plan anything (the references they keep,
            // whether they need 3.0): other cells are made in the second pass.
            if (it.kind == wk1_item_kind::formula) maker.make(it, p);
            maker.each_reference(it, [&](int c1, int r1, int c2, int r2) {
                c1 = std::max(c1, 0), r1 = std::max(r1, 0);
                c2 = std::min(c2, static_cast<int>(asp::Columns) - 1);
                r2 = std::min(r2, static_cast<int>(asp::Max_row) - 1);
                std::bitset<asp::Columns> columns;
                for (int c = c1; c <= c2; ++c)
                    columns.set(static_cast<std::size_t>(c));
                for (int r = r1; r <= r2; ++r)
                    plan.used[static_cast<std::size_t>(r)] |= columns;
            });
            if (seen && (it.row < prev_row || (it.row == prev_row && it.col <= prev_col)))
                plan.in_order = false;
            ++plan.cells_in_row[it.row];
            after_formula = it.kind == wk1_item_kind::formula;
        }
        prev_row = it.row;
        prev_col = it.col;
        seen = true;
        plan.area.cover(it.row + 1, it.col);
    }
    if (!r.ok()) return r;
    plan.needs_30 = maker.needs_30;
    return {};
}

class converter {
  public:
    converter(wk1_reader& rd, byte_sink& out, sheet_census& s, const sheet_plan& plan)
        : rd_(rd), out_(out), s_(s), maker_(s, plan) {}

    sheet_result run(const sheet_plan& plan) {
        out_.header(plan);
        sheet_result r = plan.in_order ? stream() : bands(plan);
        if (!r.ok()) return r;
        s_.min_version = plan.needs_30 ? asp::Version_30 : 0;
        s_.last_row = plan.area.last_row;
        s_.last_col = plan.area.last_col;
        s_.any_cell = plan.area.any_cell;
        if (!out_.finish()) return sheet_result{sheet_status::write_failed};
        return {};
    }

    const replacements& replaced() const { return maker_.replaced; }

  private:
    // Cells row by row: a row is written when the next one begins.
    sheet_result stream() {
        if (sheet_result r = rd_.open(); !r.ok()) return r;
        auto row = std::make_unique<std::array<pending, asp::Columns>>();
        std::size_t count = 0;
        wk1_item it;
        sheet_result r;
        bool after_formula = false;
        while (rd_.next(it, r)) {
            if (!IsCell(it)) continue;
            if (it.kind == wk1_item_kind::text_result) {
                if (after_formula && (*row)[count - 1].row == it.row &&
                    (*row)[count - 1].col == it.col)
                    maker_.text_result(it.text, (*row)[count - 1]);
                after_formula = false;
                continue;
            }
            after_formula = it.kind == wk1_item_kind::formula;
            if (count && (*row)[0].row != it.row) {
                out_.row(row->data(), count);
                ++s_.rows;
                count = 0;
            }
            maker_.make(it, (*row)[count++]);
        }
        if (!r.ok()) return r;
        out_.row(row->data(), count);
        if (count) ++s_.rows;
        s_.end_offset = rd_.offset();
        return {};
    }

    // Cells out of order: for each band of rows that fits in memory, a pass
    // over the file gathers its cells, sorts them and writes its rows.
    sheet_result bands(const sheet_plan& plan) {
        std::vector<pending> cells;
        cells.reserve(Band_cells);
        unsigned first = 0;
        while (first < asp::Max_row) {
            unsigned last = first;
            std::size_t held = 0;
            while (last < asp::Max_row &&
                   (held + plan.cells_in_row[last] <= Band_cells || last == first)) {
                held += plan.cells_in_row[last];
                ++last;
            }
            if (held > Band_cells) return sheet_result{sheet_status::too_big};
            if (held > 0) {
                if (!rd_.rewind()) return sheet_result{sheet_status::read_failed};
                if (sheet_result r = gather(first, last, cells); !r.ok()) return r;
                write_sorted(cells);
            }
            first = last;
        }
        s_.end_offset = rd_.offset();
        return {};
    }

    sheet_result gather(unsigned first, unsigned last, std::vector<pending>& cells) {
        cells.clear();
        if (sheet_result r = rd_.open(); !r.ok()) return r;
        wk1_item it;
        sheet_result r;
        bool last_was_formula_here = false;
        std::uint32_t order = 0;
        while (rd_.next(it, r)) {
            if (!IsCell(it)) continue;
            bool here = it.row >= first && it.row < last;
            if (it.kind == wk1_item_kind::text_result) {
                if (here && last_was_formula_here && cells.back().row == it.row &&
                    cells.back().col == it.col)
                    maker_.text_result(it.text, cells.back());
                continue;
            }
            last_was_formula_here = here && it.kind == wk1_item_kind::formula;
            if (!here) continue;
            cells.emplace_back();
            maker_.make(it, cells.back());
            cells.back().order = order++;
        }
        return r;
    }

    void write_sorted(std::vector<pending>& cells) {
        std::sort(cells.begin(), cells.end(), [](const pending& a, const pending& b) {
            if (a.row != b.row) return a.row < b.row;
            if (a.col != b.col) return a.col < b.col;
            return a.order < b.order;
        });
        // A cell given twice keeps its last record.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (kept && cells[kept - 1].row == cells[i].row && cells[kept - 1].col == cells[i].col)
                --kept;
            cells[kept++] = cells[i];
        }
        for (std::size_t i = 0; i < kept;) {
            std::size_t j = i;
            while (j < kept && cells[j].row == cells[i].row)
                ++j;
            out_.row(cells.data() + i, j - i);
            ++s_.rows;
            i = j;
        }
    }

    wk1_reader& rd_;
    asp_out out_;
    sheet_census& s_;
    cell_maker maker_;
};

} // namespace

sheet_result wk1_to_asp(byte_source& in, byte_sink& out, sheet_census* census) {
    sheet_census local;
    sheet_census& s = census ? *census : local;
    s = sheet_census{};
    auto rd = std::make_unique<wk1_reader>(in);
    if (!rd->rewind()) return sheet_result{sheet_status::not_seekable};
    auto plan = std::make_unique<sheet_plan>();
    // The plan makes no labels (see Plan()), so it needs none of their text.
    rd->without_label_text(true);
    if (sheet_result r = Plan(*rd, *plan); !r.ok()) return r;
    rd->without_label_text(false);
    if (!rd->rewind()) return sheet_result{sheet_status::read_failed};
    auto conv = std::make_unique<converter>(*rd, out, s, *plan);
    sheet_result r = conv->run(*plan);
    s.replaced = conv->replaced().outside_ascii;
    s.control_codes = conv->replaced().control_codes;
    return r;
}

} // namespace conv
