// SPDX-License-Identifier: MIT
// Reading WordPerfect 4.2 documents. They have no prefix to tell them by:
// a file is taken as one while its bytes keep the rules (no $FF, every code
// of several bytes closed where it must be), and it must hold at least one
// code, as plain text has none.
#include <optional>

#include "formats/msdos/wp42_format.h"
#include "formats/msdos/wp_text.h"

namespace conv {

namespace {

// The control bytes wp_text reads for both versions.
static_assert(wp42::Hard_return == wp::Hard_return && wp42::Soft_return == wp::Soft_return &&
              wp42::Soft_page == wp::Soft_page && wp42::Hard_page == wp::Hard_page &&
              wp42::Tab == wp::Tab);

class wp42_document {
  public:
    wp42_document(reader& in, wp_text& text, wp_census& census)
        : in_(in), text_(text), census_(census) {}

    result read() {
        if (result r = locked(); !r.ok()) return r;
        text_.begin();
        for (;;) {
            // A raised or lowered character goes on by itself.
            if (!script_ && text_.show_run(in_)) continue;
            std::uint64_t at = in_.offset();
            int c = in_.get();
            if (c < 0) break;
            auto code = static_cast<unsigned char>(c);
            result r;
            if (code >= 0x20 && code <= 0x7E)
                character(code);
            else if (code < 0x20 || code == 0x7F)
                text_.control(code);
            else if (code < wp42::First_group)
                single(code);
            else if (code != wp42::Never)
                r = group(code, at);
            else
                r = fault(status::wp_bad_byte, at, code);
            if (!r.ok()) return r;
        }
        if (in_.failed()) return result{status::read_failed, in_.offset(), 0};
        if (codes_ == 0) return result{status::not_wp, 0, 0};
        census_.wp42 = true;
        return {};
    }

  private:
    // A password scrambles the whole text: nothing to read.
    result locked() {
        for (unsigned char b : wp42::Locked) {
            if (in_.peek() != b) return {};
            in_.get();
            if (b == wp42::Locked.back()) return result{status::wp42_locked, 0, 0};
        }
        return {};
    }

    // A byte against the rules before any code of fixed length has closed
    // where it must says this is no WordPerfect file at all (other files
    // hold bytes of single codes by chance); after one, that it is damaged.
    result fault(status code, std::uint64_t at, unsigned value) {
        if (in_.failed()) return result{status::read_failed, in_.offset(), 0};
        if (groups_ == 0) return result{status::not_wp, 0, 0};
        return result{code, at, value};
    }

    void character(unsigned char c) {
        text_.show(c);
        if (script_) {
            text_.set_style(*script_, false);
            script_.reset();
        }
    }

    void single(unsigned char code) {
        ++codes_;
        switch (code) {
        case wp42::Hard_return_soft_page:
            text_.end_paragraph();
            break;
        case wp42::Justify_on:
            text_.justify(alignment::justified);
            break;
        case wp42::Justify_off:
            text_.justify(alignment::left);
            break;
        case wp42::Bold_on:
        case wp42::Bold_off:
            text_.set_style(style::bold, code == wp42::Bold_on);
            break;
        case wp42::Underline_on:
        case wp42::Underline_off:
            text_.set_style(style::underline, code == wp42::Underline_on);
            break;
        case wp42::Superscript:
        case wp42::Subscript:
            if (script_) text_.set_style(*script_, false);
            script_ = code == wp42::Superscript ? style::superscript : style::subscript;
            text_.set_style(*script_, true);
            break;
        case wp42::Hard_space:
            text_.hard_space();
            break;
        default:
            if (code >= wp42::Hard_hyphen_first && code <= wp42::Hard_hyphen_last)
                text_.show('-');
            else
                text_.skipped(); // soft hyphens, ends of centring and the like
            break;
        }
    }

    result group(unsigned char code, std::uint64_t at) {
        std::size_t length = wp42::Group_length[code - wp42::First_group];
        std::array<unsigned char, 4> head{};
        std::size_t n = 0;
        for (;;) {
            int c = in_.get();
            if (c < 0) return fault(status::wp_cut_code, at, code);
            if (n < head.size()) head[n] = static_cast<unsigned char>(c);
            ++n;
            if (length == 0 ? c == code : n + 1 == length) {
                if (c != code) return fault(status::wp_bad_code, at, code);
                break;
            }
        }
        ++codes_;
        if (length != 0) ++groups_;
        switch (code) {
        case wp42::Centre:
        case wp42::Flush_right:
            // At the start of a line it places that line; further on, it is
            // a tab (centred on a column, or aligned on its decimal point).
            if (text_.at_line_start())
                text_.align_line(code == wp42::Centre ? alignment::centred : alignment::right);
            else
                text_.tab();
            break;
        case wp42::Indent:
        case wp42::Indent_both:
            text_.tab();
            break;
        case wp42::Extended_character:
            if (head[0] >= 0x20 && head[0] <= 0x7E)
                character(head[0]);
            else
                text_.replaced(); // the PC's own characters: none in 7-bit text
            break;
        default:
            text_.skipped(); // margins, tab stops, headers, footnotes and the like
            break;
        }
        return {};
    }

    reader& in_;
    wp_text& text_;
    wp_census& census_;
    std::uint64_t codes_ = 0;     // codes of one or several bytes read
    std::uint64_t groups_ = 0;    // codes of a fixed length among them
    std::optional<style> script_; // raised or lowered up to the next character
};

} // namespace

result read_wp42(reader& in, wp_text& text, wp_census& census) {
    return wp42_document(in, text, census).read();
}

} // namespace conv
