// Writing AppleWorks word processor files from plain text, in the plainest
// form every AppleWorks version opens: no 3.0 features, default margins.
#include <array>

#include "awp_format.h"
#include "convert_awp.h"

namespace conv {

namespace {

constexpr unsigned Tab_width = 8;

class awp_maker {
  public:
    explicit awp_maker(writer& out) : out_(out) {}

    void header() {
        std::array<unsigned char, awp::Header_size> h{};
        h[awp::Magic_at] = awp::Magic;
        for (std::size_t i = 0; i < awp::Tab_stops; ++i)
            h[awp::Tab_stops_at + i] = '=';
        h[awp::Min_margin_at] = awp::Default_left_margin; // so text stands at column 0
        h[awp::Min_version_at] = 0;
        out_.put(h.data(), h.size());
    }

    void character(unsigned char c) {
        if (held_ == awp::Line_width) wrap();
        line_[held_++] = c;
        ++column_;
        started_ = true;
    }
    void tab() {
        do
            character(' ');
        while (column_ % Tab_width != 0);
    }
    void end_line() {
        if (held_ == 0)
            return_record();
        else
            text_record(held_, true);
        held_ = 0;
        column_ = 0;
        started_ = false;
        ++census_.lines;
    }
    // The last line of a text need not have a line end of its own.
    void finish() {
        if (started_) end_line();
        out_.put(awp::End_byte);
        out_.put(awp::End_byte);
    }
    void replaced() {
        ++census_.replaced;
        character(Text_stand_in);
    }

    const text_census& census() const { return census_; }

  private:
    // The held line is full and more follows: end a screen line after its
    // last blank (the blank stays with it), or cut a word that fills it.
    void wrap() {
        std::size_t keep = held_;
        for (std::size_t i = held_; i-- > 0;)
            if (line_[i] == ' ') {
                keep = i + 1;
                break;
            }
        text_record(keep, false);
        for (std::size_t i = keep; i < held_; ++i)
            line_[i - keep] = line_[i];
        held_ -= keep;
    }
    void text_record(std::size_t length, bool last) {
        out_.put(static_cast<unsigned char>(length + 2));
        out_.put(awp::Kind_text);
        out_.put(0); // column 0: the left margin
        out_.put(static_cast<unsigned char>(length | (last ? awp::Ends_paragraph : 0)));
        out_.put(line_.data(), length);
        ++census_.records;
    }
    void return_record() {
        out_.put(0);
        out_.put(awp::Kind_return);
        ++census_.records;
    }

    writer& out_;
    std::array<unsigned char, awp::Line_width> line_{};
    std::size_t held_ = 0;     // characters of the current screen line
    std::uint64_t column_ = 0; // of the input line, for tab stops
    bool started_ = false;     // the current input line has characters
    text_census census_;
};

// Counts the continuation bytes a UTF-8 lead byte announces; 0 if it is none.
unsigned Continuations(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

} // namespace

result text_to_awp(byte_source& in, byte_sink& out, text_census* census) {
    reader rd(in);
    writer w(out);
    awp_maker maker(w);
    maker.header();
    bool after_cr = false; // a LF right after a CR ends no second line
    unsigned awaited = 0;  // continuation bytes still due in a UTF-8 sequence
    for (int c; (c = rd.get()) >= 0;) {
        auto byte = static_cast<unsigned char>(c);
        if (awaited > 0) {
            if (byte >= 0x80 && byte <= 0xBF) {
                if (--awaited == 0) maker.replaced();
                continue;
            }
            awaited = 0;
            maker.replaced(); // a cut sequence is one character
        }
        if (byte == '\n' && after_cr) {
            after_cr = false;
            continue;
        }
        after_cr = byte == '\r';
        if (byte == '\r' || byte == '\n')
            maker.end_line();
        else if (byte == '\t')
            maker.tab();
        else if (byte >= 0x20 && byte <= 0x7E)
            maker.character(byte);
        else if ((awaited = Continuations(byte)) == 0)
            maker.replaced();
    }
    if (awaited > 0) maker.replaced();
    if (rd.failed()) return result{status::read_failed, rd.offset(), 0};
    maker.finish();
    if (census) *census = maker.census();
    if (!w.flush()) return result{status::write_failed, 0, 0};
    return {};
}

} // namespace conv
