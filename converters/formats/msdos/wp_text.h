// SPDX-License-Identifier: MIT
// What the WordPerfect readers of every version share: the text they hand
// on, the paragraph being begun, and the alignment a centring or flush
// right code gives its own line (until its paragraph ends) over the one
// justification gives every paragraph.
#pragma once

#include <array>
#include <cstddef>

#include "formats/msdos/wp_format.h"
#include "formats/msdos/wp_reader.h"
#include "model/document.h"

namespace conv {

class wp_text {
  public:
    wp_text(doc_sink& out, wp_census& census)
        : out_(out), census_(census), styles_(out.keeps_styles()) {}

    // WordPerfect's own default is full justification, unless the document
    // begins with another (before begin()).
    void start_with(alignment a) { persistent_ = a; }
    void begin() { out_.align(persistent_); }

    void show(unsigned char c) {
        flush();
        out_.character(c);
        line_start_ = false;
    }
    void show(const unsigned char* text, std::size_t size) {
        flush();
        out_.characters(text, size);
        line_start_ = false;
    }
    // Characters gathered up and handed on as one run at the next call that
    // hands anything on (or at flush()): the codes between them that hand
    // nothing on (those skipped, styles a target drops) end no run, and
    // changes of style the target keeps go into the run as marks.
    void gather(const unsigned char* text, std::size_t size) {
        line_start_ = false;
        if (size > Stage_size - staged_) {
            flush();
            if (size > Stage_size) {
                out_.characters(text, size);
                return;
            }
        }
        copy_short(base() + staged_, text, size);
        staged_ += size;
    }
    // Where a reader scanning its buffer puts characters and marks straight
    // into the run being gathered: from stage_end() up to stage_limit(),
    // then staged_to() with where they end, the marks among them and the
    // styles on after them, and shown() when any of them was a character.
    // A mark must stand after a character and change its style; one that
    // ends the run when it is handed on goes on by itself after it.
    unsigned char* stage_end() { return base() + staged_; }
    const unsigned char* stage_limit() { return base() + Stage_size; }
    void staged_to(const unsigned char* end, std::size_t marks, unsigned on) {
        staged_ = static_cast<std::size_t>(end - base_);
        marks_ = marks;
        on_ = on;
    }
    std::size_t marks() const { return marks_; }
    unsigned styles_on() const { return on_; } // a bit each, 1 << style
    bool ends_with_character() const { return staged_ > 0 && base_[staged_ - 1] >= 0x20; }
    void shown() { line_start_ = false; }
    // Whether style marks are to go into the run.
    bool marks_styles() const { return styles_; }
    // Hands on the characters gathered.
    void flush() {
        unsigned char* run = base_;
        base_ = nullptr;
        if (staged_ == 0) return;
        const std::size_t size = staged_;
        staged_ = 0;
        if (marks_ == 0) {
            if (placed_)
                out_.characters_placed(size);
            else
                out_.characters(run, size);
            return;
        }
        const unsigned char last = run[size - 1];
        const bool mark_last = last < 0x20;
        const unsigned on = mark_last ? on_ ^ 1u << static_cast<unsigned>(marked_style(last)) : on_;
        const std::size_t n = size - (mark_last ? 1 : 0), marks = marks_ - (mark_last ? 1 : 0);
        if (placed_)
            out_.styled_placed(n, marks, on);
        else
            out_.styled_characters(run, n, marks, on);
        if (mark_last) out_.set_style(marked_style(last), marks_on(last));
        marks_ = 0;
    }
    static constexpr std::size_t Stage_size = 4096;
    // Runs of characters the reader finds in its buffer go on whole: true
    // when there was one, taken from `in`.
    bool show_run(reader& in) {
        auto [ahead, size] = in.buffered();
        std::size_t run = printable_run(ahead, size);
        if (run == 0) return false;
        flush();
        out_.characters(ahead, run);
        in.take(run);
        line_start_ = false;
        return true;
    }
    void replaced() {
        flush();
        out_.replaced();
        line_start_ = false;
    }
    void hard_space() {
        flush();
        out_.hard_space();
        line_start_ = false;
    }
    void tab() {
        flush();
        out_.tab();
        line_start_ = false;
    }
    void end_paragraph() {
        flush();
        out_.paragraph_end();
        line_done();
    }
    void page_break() {
        flush();
        out_.page_break();
        line_done();
    }
    void set_style(style s, bool on) {
        if (!styles_) return;
        flush();
        out_.set_style(s, on);
        const unsigned bit = 1u << static_cast<unsigned>(s);
        on_ = on ? on_ | bit : on_ & ~bit;
    }
    void page_number() {
        flush();
        out_.page_number();
        line_start_ = false;
    }
    void skipped() { ++census_.codes_skipped; }

    // A byte below $20 as both versions have it: a hard return ends the
    // paragraph, a soft return or soft page is the blank the wrap took, a
    // hard page breaks, a tab is one; any other is skipped (NUL padding, DEL
    // and unused codes).
    void control(unsigned char code) {
        switch (code) {
        case wp::Hard_return:
            end_paragraph();
            break;
        case wp::Soft_return:
        case wp::Soft_page:
            show(' ');
            break;
        case wp::Hard_page:
            page_break();
            break;
        case wp::Tab:
            tab();
            break;
        default:
            skipped();
            break;
        }
    }

    bool at_line_start() const { return line_start_; }

    // A centring or flush right code at the start of a line: that paragraph.
    void align_line(alignment a) {
        flush();
        out_.align(a);
        this_line_only_ = true;
    }
    // A line spacing code: the paragraphs from the next one on.
    void line_spacing(unsigned lines) {
        flush();
        out_.line_spacing(lines);
    }
    // A justification code: the paragraphs from the next one on.
    void justify(alignment a) {
        persistent_ = a;
        flush();
        if (!this_line_only_) out_.align(persistent_);
    }

  private:
    // Where the run is gathered: the target's own room for characters where
    // it gives one (a target that keeps them as they stand), else here.
    unsigned char* base() {
        if (base_ == nullptr) {
            base_ = out_.characters_room(Stage_size);
            placed_ = base_ != nullptr;
            if (!placed_) base_ = stage_.data();
        }
        return base_;
    }

    void line_done() {
        line_start_ = true;
        if (this_line_only_) {
            this_line_only_ = false;
            out_.align(persistent_);
        }
    }

    doc_sink& out_;
    wp_census& census_;
    bool styles_; // the target keeps them
    std::array<unsigned char, Stage_size> stage_;
    std::size_t staged_ = 0;
    unsigned char* base_ = nullptr; // where they are, once any may be
    bool placed_ = false;           // in the target's room
    std::size_t marks_ = 0;         // style marks among them
    unsigned on_ = 0;               // the styles the target was told are on
    alignment persistent_ = alignment::justified;
    bool line_start_ = true;      // nothing shown since the last paragraph end
    bool this_line_only_ = false; // a centring or flush right holds until it
};

// Reads a WordPerfect 4.2 document, which has no prefix: text and codes
// from its first byte on.
result read_wp42(reader& in, wp_text& text, wp_census& census);

} // namespace conv
