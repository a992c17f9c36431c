// SPDX-License-Identifier: MIT
// Writing AppleWorks word processor files in the plainest form every
// AppleWorks version opens: no 3.0 features, default margins.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "formats/appleworks/awp_format.h"
#include "formats/doc_writers.h"

namespace conv {

namespace {

constexpr unsigned Tab_width = 8;

// The codes for a style going on and off, all from before AppleWorks 3.0.
constexpr std::array<std::array<unsigned char, 2>, Style_count> Style_codes{{
    {awp::Code_bold_on, awp::Code_bold_off},
    {awp::Code_underline_on, awp::Code_underline_off},
    {awp::Code_superscript_on, awp::Code_superscript_off},
    {awp::Code_subscript_on, awp::Code_subscript_off},
}};

unsigned char AlignmentCommand(alignment a) {
    switch (a) {
    case alignment::justified:
        return awp::Cmd_justify;
    case alignment::centred:
        return awp::Cmd_centre;
    case alignment::left:
    case alignment::right: // right-justify needs 3.0
        break;
    }
    return awp::Cmd_unjustify;
}

constexpr std::size_t Block = awp_doc_writer::Block;

#if defined(__SSE2__)
// Of a block at `text`: a bit for each blank, and one for each code that
// takes no room on the line (all below $20 but the sticky space).
struct line_bits {
    std::uint64_t blanks, codes;
};

line_bits LineBits(const unsigned char* text) {
    line_bits b{0, 0};
    for (std::size_t i = 0; i < Block; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i code =
            _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(awp::Code_sticky_space)),
                             _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v));
        auto bits = [i](__m128i lanes) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(lanes)))
                   << i;
        };
        b.blanks |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
        b.codes |= bits(code);
    }
    return b;
}
#endif

// How many of the first `room` bytes of a line make a line that ends with
// its last blank; 0 if none is a blank. A whole block can be read at `text`.
std::size_t LineEnd(const unsigned char* text, std::size_t room) {
#if defined(__SSE2__)
    static_assert(awp::Line_width < Block);
    std::uint64_t blanks = 0;
    for (std::size_t i = 0; i < Block; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        auto found =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
        blanks |= static_cast<std::uint64_t>(found) << i;
    }
    blanks &= (std::uint64_t{1} << room) - 1;
    return blanks ? Block - static_cast<std::size_t>(std::countl_zero(blanks)) : 0;
#else
    std::size_t keep = room;
    while (keep > 0 && text[keep - 1] != ' ')
        --keep;
    return keep;
#endif
}

// Whether the marks of a styled run are the style codes themselves.
constexpr bool MarksAreCodes() {
    for (int i = 0; i < Style_count; ++i)
        for (bool on : {true, false})
            if (style_mark(static_cast<style>(i), on) !=
                Style_codes[static_cast<std::size_t>(i)][on ? 0 : 1])
                return false;
    return true;
}

constexpr std::size_t Record_head = 4; // length, kind, column, count

void PutRecordHead(unsigned char* record, std::size_t length, unsigned column, bool last) {
    record[0] = static_cast<unsigned char>(length + 2);
    record[1] = awp::Kind_text;
    record[2] = static_cast<unsigned char>(column);
    record[3] = static_cast<unsigned char>(length | (last ? awp::Ends_paragraph : 0));
}

// Where AppleWorks puts a centred line: in the middle of the 60 columns
// between the margins, trailing blanks and codes taking no room. The line
// holds a whole block.
unsigned CentredColumn(const unsigned char* line, std::size_t length) {
#if defined(__SSE2__)
    const auto [blanks, codes] = LineBits(line);
    const std::uint64_t rest = ~blanks & ((std::uint64_t{1} << length) - 1);
    const std::uint64_t before_end =
        rest != 0 ? ~std::uint64_t{0} >> std::countl_zero(rest) : 0; // up to the last non-blank
    const auto shown = static_cast<std::size_t>(std::popcount(before_end & ~codes));
#else
    std::size_t end = length;
    while (end > 0 && line[end - 1] == ' ')
        --end;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < end; ++i)
        shown += line[i] < 0x20 && line[i] != awp::Code_sticky_space ? 0 : 1;
#endif
    return static_cast<unsigned>((awp::Line_width - shown) / 2);
}

} // namespace

awp_doc_writer::awp_doc_writer(writer& out) : out_(out) {
    std::array<unsigned char, awp::Header_size> h{};
    h[awp::Magic_at] = awp::Magic;
    for (std::size_t i = 0; i < awp::Tab_stops; ++i)
        h[awp::Tab_stops_at + i] = '=';
    h[awp::Min_margin_at] = awp::Default_left_margin; // so text stands at column 0
    h[awp::Min_version_at] = 0;
    out_.put(h.data(), h.size());
}

void awp_doc_writer::character(unsigned char c) {
    write_styles(false);
    put(c, true);
}

void awp_doc_writer::characters(const unsigned char* text, std::size_t size) {
    if (size == 0) return;
    write_styles(false);
    begin_paragraph();
    column_ += size;
    append(text, size);
}

// The marks are the style codes, each written where it stands: it follows a
// character, so every change before it is written already, and it changes
// its style, as set_style() and the characters after it would write it.
void awp_doc_writer::styled_characters(const unsigned char* text, std::size_t size,
                                       std::size_t marks, unsigned on) {
    static_assert(MarksAreCodes());
    if (size == 0) return;
    write_styles(false);
    begin_paragraph();
    column_ += size - marks;
    on_ = written_ = on;
    append(text, size);
}

// A run is placed after the bytes held and the style codes still to be
// written before it (write_styles() puts them there, without cutting lines
// from under it: lines are cut here first where it might).
unsigned char* awp_doc_writer::characters_room(std::size_t size) {
    if (size > Room_size) return nullptr;
    if (held_ + Style_count >= Held_size) cut_lines();
    const std::size_t pending =
        styles_changed_ ? static_cast<std::size_t>(std::popcount(on_ ^ written_)) : 0;
    return held_bytes_.data() + held_ + pending;
}

void awp_doc_writer::styled_placed(std::size_t n, std::size_t marks, unsigned on) {
    if (n == 0) return;
    write_styles(false);
    begin_paragraph();
    column_ += n - marks;
    on_ = written_ = on;
    held_ += n;
    if (held_ >= Held_size) cut_lines();
}

// The bytes go after those held; lines are cut from them when the room
// for them is full or the paragraph ends (where each line ends depends only
// on the bytes before it).
void awp_doc_writer::append(const unsigned char* text, std::size_t size) {
    while (size > Held_size - held_) {
        const std::size_t n = Held_size - held_;
        copy_short(held_bytes_.data() + held_, text, n);
        held_ += n;
        text += n;
        size -= n;
        cut_lines();
    }
    copy_short(held_bytes_.data() + held_, text, size);
    held_ += size;
}

// While more than a line is held, a line ends after its last blank (the
// blank stays with it), or a word that fills it is cut.
void awp_doc_writer::cut_lines() {
    if (held_ <= awp::Line_width) return;
    std::size_t from = 0;
    do {
        std::size_t keep = LineEnd(held_bytes_.data() + from, awp::Line_width);
        if (keep == 0) keep = awp::Line_width;
        text_record(held_bytes_.data() + from, keep, false);
        from += keep;
    } while (held_ - from > awp::Line_width);
    held_ -= from;
    // What is left is less than a block: moved as one, through a copy.
    std::array<unsigned char, Block> rest;
    std::memcpy(rest.data(), held_bytes_.data() + from, Block);
    std::memcpy(held_bytes_.data(), rest.data(), Block);
}

// The blanks up to the next stop.
void awp_doc_writer::tab() {
    const std::size_t blanks = Tab_width - column_ % Tab_width;
    write_styles(false);
    begin_paragraph();
    std::memset(held_bytes_.data() + held_, ' ', Tab_width);
    held_ += blanks;
    column_ += blanks;
    if (held_ >= Held_size) cut_lines();
}

void awp_doc_writer::hard_space() {
    write_styles(false);
    put(awp::Code_sticky_space, true);
}

void awp_doc_writer::page_number() {
    write_styles(false);
    put(awp::Code_page_number, false);
}

void awp_doc_writer::set_style(style s, bool on) {
    unsigned bit = 1u << static_cast<unsigned>(s);
    on_ = on ? on_ | bit : on_ & ~bit;
    styles_changed_ = on_ != written_;
}

// Style codes are written just before the text they apply to (or, for a
// style's end, at the end of the paragraph it ends in), so a style switched
// on and off again costs nothing, and a change after a paragraph's end goes
// into the next paragraph, not into an empty one of its own.
void awp_doc_writer::write_styles(bool ends_only) {
    if (!styles_changed_) return;
    styles_changed_ = false;
    for (unsigned differ = on_ ^ written_; differ != 0; differ &= differ - 1) {
        auto i = static_cast<unsigned>(std::countr_zero(differ));
        bool on = (on_ >> i & 1) != 0;
        if (ends_only && on) {
            styles_changed_ = true; // still to be written, before the text it applies to
            continue;
        }
        written_ ^= 1u << i;
        put(Style_codes[i][on ? 0 : 1], false);
    }
}

void awp_doc_writer::align(alignment a) {
    wanted_ = a == alignment::right ? alignment::left : a;
}

void awp_doc_writer::line_spacing(unsigned lines) {
    wanted_spacing_ = std::clamp(lines, 1u, 3u); // AppleWorks has no more
}

void awp_doc_writer::paragraph_end() {
    if (started_) write_styles(true);
    begin_paragraph();
    cut_lines();
    if (held_ == 0) {
        out_.put(0);
        out_.put(awp::Kind_return);
        ++records_;
    } else {
        text_record(held_bytes_.data(), held_, true);
    }
    held_ = 0;
    column_ = 0;
    started_ = false;
    ++paragraphs_;
}

void awp_doc_writer::page_break() {
    if (started_) paragraph_end();
    command(awp::Cmd_new_page);
}

// The last line of a text need not have a line end of its own.
void awp_doc_writer::finish() {
    if (started_) paragraph_end();
    out_.put(awp::End_byte);
    out_.put(awp::End_byte);
}

void awp_doc_writer::put(unsigned char byte, bool visible) {
    begin_paragraph();
    held_bytes_[held_++] = byte;
    if (visible) ++column_;
    if (held_ >= Held_size) cut_lines();
}

void awp_doc_writer::begin_paragraph() {
    if (started_) return;
    started_ = true;
    if (wanted_ != current_) {
        command(AlignmentCommand(wanted_));
        current_ = wanted_;
    }
    if (wanted_spacing_ != current_spacing_) {
        command(static_cast<unsigned char>(awp::Cmd_single_spacing + wanted_spacing_ - 1));
        current_spacing_ = wanted_spacing_;
    }
}

// One line record of `length` bytes from `line`, which holds a whole block.
// Inlined: a line costs less than the call.
__attribute__((always_inline)) inline void
awp_doc_writer::text_record(const unsigned char* line, std::size_t length, bool last) {
    unsigned char* record = out_.room(Record_head + Block);
    std::memcpy(record + Record_head, line, Block);
    // Else at the left margin.
    unsigned column = current_ == alignment::centred ? CentredColumn(line, length) : 0;
    PutRecordHead(record, length, column, last);
    out_.commit(Record_head + length);
    ++records_;
}

void awp_doc_writer::command(unsigned char code) {
    out_.put(0);
    out_.put(code);
    ++records_;
}

} // namespace conv
