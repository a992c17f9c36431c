// SPDX-License-Identifier: MIT
// Reading AppleWorks word processor files: the header check, the record
// walk, and the turning of records into plain text.
#include <array>
#include <optional>

#include "formats/appleworks/awp_reader.h"
#include "formats/appleworks/awp_records.h"
#include "support/appleworks_text.h"

namespace conv {

namespace {

enum class alignment { left, centre, right };

class text_maker {
  public:
    text_maker(writer& out, unsigned min_margin)
        : out_(out), min_margin_(min_margin), stamp_(print_stamp::now()) {}

    void text(const awp_record& r) {
        if (r.column == awp::Ruler) return;
        // Most lines are plain text as they stand; the others are made so.
        const unsigned char* shown = r.text;
        std::size_t n = r.length;
        if (printable_run(r.text, r.length) < r.length) {
            n = plain_line(r);
            shown = line_.data();
        }
        if (align_ == alignment::left) {
            out_.put(shown, n);
            open_ = true;
            if (r.count & awp::Ends_paragraph) end_line();
            return;
        }
        // A centred or right-justified line keeps its place by leading
        // blanks, measured from the left margin, and stands on its own.
        while (n > 0 && shown[n - 1] == ' ')
            --n;
        unsigned column = r.column & ~awp::Has_tabs;
        unsigned base = margin_ > min_margin_ ? margin_ - min_margin_ : 0;
        if (column > base) out_.repeat(' ', column - base);
        out_.put(shown, n);
        open_ = true;
        end_line();
    }

    void empty_line() {
        close_paragraph();
        end_line();
    }

    void command(const awp_record& r) {
        switch (r.b) {
        case awp::Cmd_new_page:
            close_paragraph();
            out_.put('\f');
            break;
        case awp::Cmd_centre:
            set_alignment(alignment::centre);
            break;
        case awp::Cmd_right_justify:
            set_alignment(alignment::right);
            break;
        case awp::Cmd_justify:
        case awp::Cmd_unjustify:
            set_alignment(alignment::left);
            break;
        case awp::Cmd_left_margin:
            margin_ = r.a;
            break;
        default:
            break; // page layout, fonts, spacing, computed page breaks
        }
    }

    void finish() { close_paragraph(); }
    std::uint64_t lines() const { return lines_; }

  private:
    void set_alignment(alignment a) {
        close_paragraph();
        align_ = a;
    }
    void close_paragraph() {
        if (open_) end_line();
    }
    void end_line() {
        out_.put("\r\n");
        open_ = false;
        ++lines_;
    }

    // The line as plain text into line_: codes that show nothing left out,
    // the print date and time as printing it now would show.
    std::size_t plain_line(const awp_record& r) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < r.length; ++i) {
            unsigned char code = r.text[i];
            if (code == awp::Code_print_date || code == awp::Code_print_time) {
                for (char c : code == awp::Code_print_date ? stamp_.date : stamp_.time)
                    if (n < line_.size()) line_[n++] = static_cast<unsigned char>(c);
            } else if (unsigned char c = awp_plain_char(code)) {
                line_[n++] = c;
            }
        }
        return n;
    }

    static constexpr std::size_t Longest_stamp = 24; // "September 30, 2026" and more

    // Room for every byte to be a date.
    std::array<unsigned char, 255 * Longest_stamp> line_{};
    writer& out_;
    unsigned min_margin_;
    print_stamp stamp_;
    unsigned margin_ = awp::Default_left_margin;
    alignment align_ = alignment::left;
    bool open_ = false; // a paragraph has begun and not yet ended
    std::uint64_t lines_ = 0;
};

// Walks the records to the end marker, counting them into `c` and handing
// each to `visit` (a callable taking the header, then one taking a record).
template <typename Begin, typename Visit>
result WalkRecords(byte_source& in, awp_census& c, Begin&& begin, Visit&& visit) {
    awp_record_reader rd(in);
    c = awp_census{};
    if (result r = rd.open(); !r.ok()) return r;
    c.min_version = rd.header()[awp::Min_version_at];
    begin(rd.header());
    awp_record rec;
    for (;;) {
        if (result r = rd.next(rec); !r.ok()) return r;
        switch (rec.what) {
        case awp_kind::end:
            c.end_offset = rd.offset();
            return {};
        case awp_kind::ret:
            ++c.return_records;
            break;
        case awp_kind::command:
            ++c.command_records;
            break;
        case awp_kind::text:
            ++(rec.column == awp::Ruler ? c.rulers : c.text_records);
            break;
        }
        visit(rec);
    }
}

} // namespace

result walk_awp(byte_source& in, awp_census* census) {
    awp_census local;
    return WalkRecords(
        in, census ? *census : local, [](const auto&) {}, [](const awp_record&) {});
}

result read_awp_text(byte_source& in, writer& w, awp_census& c) {
    std::optional<text_maker> maker;
    result r = WalkRecords(
        in, c, [&](const auto& header) { maker.emplace(w, header[awp::Min_margin_at]); },
        [&](const awp_record& rec) {
            switch (rec.what) {
            case awp_kind::text:
                maker->text(rec);
                break;
            case awp_kind::ret:
                maker->empty_line();
                break;
            case awp_kind::command:
                maker->command(rec);
                break;
            case awp_kind::end:
                break;
            }
        });
    if (!r.ok()) return r;
    maker->finish();
    c.lines_out = maker->lines();
    return r;
}

} // namespace conv
