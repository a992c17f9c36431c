// SPDX-License-Identifier: MIT
// Reading an AppleWorks word processor file as a document: the same text
// awp2txt gives, with its styles, tabs, alignment and new pages kept.
#include <array>
#include <cstring>

#include "formats/appleworks/awp_document.h"
#include "formats/appleworks/awp_records.h"
#include "support/appleworks_text.h"

namespace conv {

namespace {

bool StyleCode(unsigned char c, doc_sink& out) {
    switch (c) {
    case awp::Code_bold_on:
    case awp::Code_bold_off:
        out.set_style(style::bold, c == awp::Code_bold_on);
        return true;
    case awp::Code_underline_on:
    case awp::Code_underline_off:
        out.set_style(style::underline, c == awp::Code_underline_on);
        return true;
    case awp::Code_superscript_on:
    case awp::Code_superscript_off:
        out.set_style(style::superscript, c == awp::Code_superscript_on);
        return true;
    case awp::Code_subscript_on:
    case awp::Code_subscript_off:
        out.set_style(style::subscript, c == awp::Code_subscript_on);
        return true;
    default:
        return false;
    }
}

class awp_document {
  public:
    explicit awp_document(doc_sink& out) : out_(out), stamp_(print_stamp::now()) {}

    void text(const awp_record& r) {
        if (r.column == awp::Ruler) return;
        // The lines of a centred or right-justified paragraph each stand on
        // their own line in the text; joined again, they need a blank
        // between them where the line had none.
        if (open_ && align_ != alignment::left && align_ != alignment::justified && !blank_ &&
            r.length > 0 && r.text[0] != ' ')
            out_.character(' ');
        for (std::size_t i = 0; i < r.length; ++i) {
            // Characters go on in runs, codes one by one: a run of plain
            // ASCII as it stands in the record, one with inverse or
            // MouseText characters made plain first.
            const unsigned char* shown = r.text + i;
            std::size_t n = printable_run(shown, r.length - i);
            i += n;
            if (i < r.length && r.text[i] >= 0x20) {
                std::memcpy(run_.data(), shown, n);
                for (; i < r.length && r.text[i] >= 0x20; ++i)
                    run_[n++] = awp_plain_char(r.text[i]);
                shown = run_.data();
            }
            if (n > 0) {
                out_.characters(shown, n);
                blank_ = shown[n - 1] == ' ';
                if (i == r.length) break;
            }
            unsigned char c = r.text[i];
            if (StyleCode(c, out_)) continue;
            if (c == awp::Code_tab) {
                out_.tab();
                blank_ = true;
            } else if (c == awp::Code_sticky_space) {
                out_.hard_space();
                blank_ = true;
            } else if (c == awp::Code_page_number) {
                out_.page_number();
            } else if (c == awp::Code_print_date || c == awp::Code_print_time) {
                // What printing the file now would show.
                for (char d : c == awp::Code_print_date ? stamp_.date : stamp_.time)
                    out_.character(static_cast<unsigned char>(d));
                blank_ = false;
            } // mail-merge and special codes show nothing
        }
        open_ = true;
        if (r.count & awp::Ends_paragraph) end_paragraph();
    }

    void empty_line() {
        close_paragraph();
        out_.paragraph_end();
    }

    void command(const awp_record& r) {
        switch (r.b) {
        case awp::Cmd_new_page:
            close_paragraph();
            out_.page_break();
            break;
        case awp::Cmd_centre:
            set_alignment(alignment::centred);
            break;
        case awp::Cmd_right_justify:
            set_alignment(alignment::right);
            break;
        case awp::Cmd_justify:
            set_alignment(alignment::justified);
            break;
        case awp::Cmd_unjustify:
            set_alignment(alignment::left);
            break;
        default:
            break; // page layout, fonts, spacing, computed page breaks
        }
    }

    void finish() {
        close_paragraph();
        out_.finish();
    }

  private:
    void set_alignment(alignment a) {
        close_paragraph();
        align_ = a;
        out_.align(a);
    }
    void close_paragraph() {
        if (open_) end_paragraph();
    }
    void end_paragraph() {
        out_.paragraph_end();
        open_ = false;
        blank_ = true;
    }

    doc_sink& out_;
    std::array<unsigned char, 255> run_;
    print_stamp stamp_;
    alignment align_ = alignment::left;
    bool open_ = false; // a paragraph has begun and not yet ended
    bool blank_ = true; // the last character shown was a blank
};

} // namespace

result read_awp_document(byte_source& in, doc_sink& out) {
    awp_record_reader rd(in);
    if (result r = rd.open(); !r.ok()) return r;
    awp_document doc(out);
    awp_record rec;
    for (;;) {
        if (result r = rd.next(rec); !r.ok()) return r;
        switch (rec.what) {
        case awp_kind::end:
            doc.finish();
            return {};
        case awp_kind::ret:
            doc.empty_line();
            break;
        case awp_kind::command:
            doc.command(rec);
            break;
        case awp_kind::text:
            doc.text(rec);
            break;
        }
    }
}

} // namespace conv
