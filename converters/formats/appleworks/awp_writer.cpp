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

bool IsCode(unsigned char c) {
    return c < 0x20;
}

// A line's bytes are looked at and copied as one block of this many, where
// the run holds that many.
constexpr std::size_t Block = 64;

// How many of the first `room` bytes of a run of `size` make a line that
// ends with its last blank; 0 if none is a blank.
std::size_t LineEnd(const unsigned char* text, std::size_t room, std::size_t size) {
#if defined(__SSE2__)
    static_assert(awp::Line_width < Block);
    if (size >= Block) {
        std::uint64_t blanks = 0;
        for (std::size_t i = 0; i < Block; i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            auto found = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
            blanks |= static_cast<std::uint64_t>(found) << i;
        }
        blanks &= (std::uint64_t{1} << room) - 1;
        return blanks ? Block - static_cast<std::size_t>(std::countl_zero(blanks)) : 0;
    }
#endif
    std::size_t keep = room;
    while (keep > 0 && text[keep - 1] != ' ')
        --keep;
    return keep;
}

constexpr std::size_t Record_head = 4; // length, kind, column, count

void PutRecordHead(unsigned char* record, std::size_t length, unsigned column, bool last) {
    record[0] = static_cast<unsigned char>(length + 2);
    record[1] = awp::Kind_text;
    record[2] = static_cast<unsigned char>(column);
    record[3] = static_cast<unsigned char>(length | (last ? awp::Ends_paragraph : 0));
}

// Where AppleWorks puts a centred line: in the middle of the 60 columns
// between the margins, trailing blanks and codes taking no room.
unsigned CentredColumn(const unsigned char* line, std::size_t length) {
    std::size_t end = length;
    while (end > 0 && line[end - 1] == ' ')
        --end;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < end; ++i)
        shown += IsCode(line[i]) && line[i] != awp::Code_sticky_space ? 0 : 1;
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

// A run goes on in whole lines: each line that fills up inside it is
// written from the held bytes and the run itself, ended after its last
// blank in the run where there is one, so the rest of the run starts a new
// line with nothing held.
void awp_doc_writer::characters(const unsigned char* text, std::size_t size) {
    // Most runs between the codes of a document go into the held line, after
    // the codes of the styles changed before them (at most one a style).
    if (started_ && size > 0 && held_ + size + Style_count <= awp::Line_width) {
        if (styles_changed_) {
            for (unsigned differ = on_ ^ written_; differ != 0; differ &= differ - 1) {
                auto i = static_cast<unsigned>(std::countr_zero(differ));
                line_[held_++] = Style_codes[i][(on_ >> i & 1) != 0 ? 0 : 1];
            }
            written_ = on_;
            styles_changed_ = false;
        }
        copy_short(line_.data() + held_, text, size);
        held_ += size;
        column_ += size;
        return;
    }
    long_run(text, size);
}

void awp_doc_writer::long_run(const unsigned char* text, std::size_t size) {
    if (size == 0) return;
    write_styles(false);
    begin_paragraph();
    column_ += size;
    while (held_ + size > awp::Line_width) {
        std::size_t room = awp::Line_width - held_, keep = LineEnd(text, room, size);
        if (keep > 0 && held_ == 0 && size >= Block && current_ != alignment::centred) {
            // Most lines: a block of the run copied whole, of which the
            // line is kept (the rest is written over by what follows).
            unsigned char* record = out_.room(Record_head + Block);
            std::memcpy(record + Record_head, text, Block);
            PutRecordHead(record, keep, 0, false);
            out_.commit(Record_head + keep);
            ++records_;
        } else if (keep > 0) {
            text_record(text, keep, false);
            held_ = 0;
        } else {
            // No blank in the run's part of the line: it ends in the held
            // bytes, or a word that fills it is cut.
            copy_short(line_.data() + held_, text, room);
            held_ = awp::Line_width;
            keep = room;
            wrap();
        }
        text += keep;
        size -= keep;
    }
    copy_short(line_.data() + held_, text, size);
    held_ += size;
}

// The blanks up to the next stop, as a run of them.
void awp_doc_writer::tab() {
    static constexpr std::array<unsigned char, Tab_width> Blanks{' ', ' ', ' ', ' ',
                                                                 ' ', ' ', ' ', ' '};
    characters(Blanks.data(), Tab_width - column_ % Tab_width);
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
    if (held_ == 0) {
        out_.put(0);
        out_.put(awp::Kind_return);
        ++records_;
    } else {
        text_record(nullptr, 0, true);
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
    if (held_ == awp::Line_width) wrap();
    line_[held_++] = byte;
    if (visible) ++column_;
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

// The held line is full and more follows: end a screen line after its last
// blank (the blank stays with it), or cut a word that fills it.
void awp_doc_writer::wrap() {
    std::size_t keep = held_;
    for (std::size_t i = held_; i-- > 0;)
        if (line_[i] == ' ') {
            keep = i + 1;
            break;
        }
    std::size_t tail = held_ - keep;
    held_ = keep;
    text_record(nullptr, 0, false);
    std::memmove(line_.data(), line_.data() + keep, tail);
    held_ = tail;
}

// One line record: the held bytes, then `size` more from `more`, laid out
// in the output buffer at once.
void awp_doc_writer::text_record(const unsigned char* more, std::size_t size, bool last) {
    std::size_t length = held_ + size;
    unsigned char* record = out_.room(Record_head + awp::Line_width);
    unsigned char* line = record + Record_head;
    copy_short(line, line_.data(), held_);
    copy_short(line + held_, more, size);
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
