// Reading AppleWorks word processor files: the header check, the record
// walk, and the turning of records into plain text.
#include <array>
#include <optional>

#include "awp_format.h"
#include "convert_awp.h"

namespace conv {

namespace {

enum class kind { text, ret, command, end };

struct record {
    kind what = kind::end;
    unsigned char a = 0, b = 0;
    unsigned char column = 0, count = 0; // text records only
    std::array<unsigned char, 255> text{};
    std::size_t length = 0;
};

// Reads records one by one after checking the header.
class record_reader {
  public:
    explicit record_reader(byte_source& in) : in_(in) {}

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

    result next(record& r) {
        std::uint64_t start = in_.offset();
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
            r.what = kind::end;
            return {};
        }
        if (b == awp::Kind_return) {
            r.what = kind::ret;
            return {};
        }
        if (b >= awp::Kind_first_command && b <= awp::Kind_last_command) {
            r.what = kind::command;
            return {};
        }
        if (b != awp::Kind_text) return fault(status::bad_record, start + 1, r.b);
        // A text record always holds its column and count bytes.
        if (a < 2) return fault(status::bad_record, start, r.a);
        r.what = kind::text;
        int column = in_.get();
        int count = column < 0 ? -1 : in_.get();
        if (count < 0) return eof_inside_record();
        r.column = static_cast<unsigned char>(column);
        r.count = static_cast<unsigned char>(count);
        r.length = static_cast<std::size_t>(a) - 2;
        for (std::size_t i = 0; i < r.length; ++i) {
            int c = in_.get();
            if (c < 0) return eof_inside_record();
            r.text[i] = static_cast<unsigned char>(c);
        }
        return {};
    }

    std::uint64_t offset() const { return in_.offset(); }

  private:
    result fault(status code, std::uint64_t at = 0, unsigned value = 0) {
        if (code == status::read_failed || code == status::too_short) at = in_.offset();
        return result{code, at, value};
    }
    result eof_inside_record() {
        return fault(in_.failed() ? status::read_failed : status::cut_record, in_.offset());
    }

    reader in_;
    std::array<unsigned char, awp::Header_size> header_{};
};

// One byte of a text record as plain text; 0 means it shows nothing.
unsigned char PlainChar(unsigned char c) {
    if (c >= 0x20 && c <= 0x7E) return c;
    if (c == awp::Code_sticky_space || c == awp::Code_tab || c == awp::Code_tab_fill) return ' ';
    if (c < 0x20) return 0;                      // formatting, date, time, page number
    if (c <= 0x9F && c >= 0x80) return c - 0x40; // inverse upper case and @[\]^_
    if (c <= 0xBF && c >= 0xA0) return c - 0x80; // inverse blank, symbols, digits
    if (c <= 0xDF && c >= 0xC0) return Mousetext_stand_in;
    if (c >= 0xE0 && c <= 0xFE) return c - 0x80; // inverse lower case
    return Mousetext_stand_in;                   // $7F and $FF: no glyph of their own
}

enum class alignment { left, centre, right };

class text_maker {
  public:
    text_maker(writer& out, unsigned min_margin) : out_(out), min_margin_(min_margin) {}

    void text(const record& r) {
        if (r.column == awp::Ruler) return;
        std::array<unsigned char, 255> line{};
        std::size_t n = 0;
        for (std::size_t i = 0; i < r.length; ++i)
            if (unsigned char c = PlainChar(r.text[i])) line[n++] = c;
        if (align_ == alignment::left) {
            out_.put(line.data(), n);
            open_ = true;
            if (r.count & awp::Ends_paragraph) end_line();
            return;
        }
        // A centred or right-justified line keeps its place by leading
        // blanks, measured from the left margin, and stands on its own.
        while (n > 0 && line[n - 1] == ' ')
            --n;
        unsigned column = r.column & ~awp::Has_tabs;
        unsigned base = margin_ > min_margin_ ? margin_ - min_margin_ : 0;
        if (column > base) out_.repeat(' ', column - base);
        out_.put(line.data(), n);
        open_ = true;
        end_line();
    }

    void empty_line() {
        close_paragraph();
        end_line();
    }

    void command(const record& r) {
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

    writer& out_;
    unsigned min_margin_;
    unsigned margin_ = awp::Default_left_margin;
    alignment align_ = alignment::left;
    bool open_ = false; // a paragraph has begun and not yet ended
    std::uint64_t lines_ = 0;
};

// Walks the records to the end marker, counting them into `c` and handing
// each to `visit` (a callable taking the header, then one taking a record).
template <typename Begin, typename Visit>
result WalkRecords(byte_source& in, awp_census& c, Begin&& begin, Visit&& visit) {
    record_reader rd(in);
    c = awp_census{};
    if (result r = rd.open(); !r.ok()) return r;
    c.min_version = rd.header()[awp::Min_version_at];
    begin(rd.header());
    record rec;
    for (;;) {
        if (result r = rd.next(rec); !r.ok()) return r;
        switch (rec.what) {
        case kind::end:
            c.end_offset = rd.offset();
            return {};
        case kind::ret:
            ++c.return_records;
            break;
        case kind::command:
            ++c.command_records;
            break;
        case kind::text:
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
        in, census ? *census : local, [](const auto&) {}, [](const record&) {});
}

result awp_to_text(byte_source& in, byte_sink& out, awp_census* census) {
    awp_census local;
    awp_census& c = census ? *census : local;
    writer w(out);
    std::optional<text_maker> maker;
    result r = WalkRecords(
        in, c, [&](const auto& header) { maker.emplace(w, header[awp::Min_margin_at]); },
        [&](const record& rec) {
            switch (rec.what) {
            case kind::text:
                maker->text(rec);
                break;
            case kind::ret:
                maker->empty_line();
                break;
            case kind::command:
                maker->command(rec);
                break;
            case kind::end:
                break;
            }
        });
    if (!r.ok()) return r;
    maker->finish();
    c.lines_out = maker->lines();
    if (!w.flush()) return result{status::write_failed, 0, 0};
    return r;
}

} // namespace conv
