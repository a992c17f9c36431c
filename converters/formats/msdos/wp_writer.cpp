// SPDX-License-Identifier: MIT
// Writing WordPerfect 5.1 documents.
#include <cstring>

#include "formats/doc_writers.h"
#include "formats/msdos/wp_format.h"

namespace conv {

namespace {

// Indexed by the value of a style, so the order has to follow the enum: bold, underline,
// superscript, subscript.
constexpr std::array<unsigned char, Style_count> Attributes{
    wp::Attr_bold, wp::Attr_underline, wp::Attr_superscript, wp::Attr_subscript};

unsigned char JustificationOf(alignment a) {
    switch (a) {
    case alignment::justified:
        return wp::Justify_full;
    case alignment::centred:
        return wp::Justify_centre;
    case alignment::right:
        return wp::Justify_right;
    case alignment::left:
        break;
    }
    return wp::Justify_left;
}

// A code of several bytes, laid out where it goes.
template <std::size_t N> void PutCode(writer& out, const std::array<unsigned char, N>& code) {
    // The bytes are built in place, so commit(N) has to count the same N that room(N) was asked
    // for.
    std::memcpy(out.room(N), code.data(), N);
    out.commit(N);
}

unsigned char Low(unsigned value) {
    return static_cast<unsigned char>(value & 0xFF);
}
unsigned char High(unsigned value) {
    return static_cast<unsigned char>(value >> 8 & 0xFF);
}

} // namespace

wp_doc_writer::wp_doc_writer(writer& out) : out_(out) {
    // Zero-filled, so each prefix byte not set below goes out as zero.
    std::array<unsigned char, wp::Prefix_size> prefix{};
    for (std::size_t i = 0; i < wp::Magic.size(); ++i)
        prefix[i] = wp::Magic[i];
    prefix[wp::Document_at] = wp::Prefix_size; // the text follows at once
    prefix[wp::Product_at] = wp::Product_wordperfect;
    prefix[wp::File_type_at] = wp::File_type_document;
    prefix[wp::Major_at] = wp::Major_5;
    prefix[wp::Minor_at] = wp::Minor_51;
    out_.put(prefix.data(), prefix.size());
    // WordPerfect's own default is full justification; these documents
    // begin left-aligned, as the Apple ][ programs show them.
    justification(alignment::justified, alignment::left);
}

void wp_doc_writer::character(unsigned char c) {
    begin_paragraph();
    out_.put(c);
    ++column_;
}

void wp_doc_writer::characters(const unsigned char* text, std::size_t size) {
    // An empty run must not open a paragraph: that would write out the held return and any waiting
    // justification, and page_break() would then see a started paragraph.
    if (size == 0) return;
    begin_paragraph();
    out_.put(text, size);
    column_ += size;
}

void wp_doc_writer::hard_space() {
    begin_paragraph();
    out_.put(wp::Hard_space);
    ++column_;
}

void wp_doc_writer::page_number() {
    begin_paragraph();
    out_.put(wp::Page_number);
}

// A left tab to the next stop, the positions as WordPerfect would note them.
void wp_doc_writer::tab() {
    begin_paragraph();
    // A column already on a stop moves to the next one: with stops 5 apart, columns 5 to 9 would
    // all go to 10.
    std::uint64_t stop = (column_ / wp::Tab_stop_characters + 1) * wp::Tab_stop_characters;
    auto at = [](std::uint64_t column) {
        std::uint64_t units = wp::Units_per_inch + column * wp::Units_per_character;
        // Positions go into two bytes, so those of very long lines are capped here instead of
        // wrapping round; column_ itself keeps counting uncapped.
        return static_cast<unsigned>(units > 0xFFFE ? 0xFFFE : units);
    };
    unsigned from = at(column_), to = at(stop);
    auto column = static_cast<unsigned>(stop > 0xFFFF ? 0xFFFF : stop);
    PutCode(out_, std::array<unsigned char, 9>{wp::Tab_group, wp::Tab_left, Low(from), High(from),
                                               Low(to), High(to), Low(column), High(column),
                                               wp::Tab_group});
    column_ = stop;
}

void wp_doc_writer::set_style(style s, bool on) {
    auto i = static_cast<std::size_t>(s);
    // This also lets finish() ask for every style off without writing codes for those already off.
    if (on_[i] == on) return;
    on_[i] = on;
    // Puts the held return before the code, so the style change falls in the paragraph to come. A
    // page break after this no longer replaces that return.
    flush_return();
    unsigned char code = on ? wp::Attribute_on : wp::Attribute_off;
    PutCode(out_, std::array<unsigned char, 3>{code, Attributes[i], code});
}

void wp_doc_writer::align(alignment a) {
    // Just noted; begin_paragraph() writes the code, so several changes before the next text cost
    // at most one.
    wanted_ = a;
}

void wp_doc_writer::paragraph_end() {
    // An empty paragraph starts here, which writes the return still held from the one before; its
    // own return then waits. Two calls in a row thus put out one return and hold one.
    begin_paragraph();
    flush_return();
    return_held_ = true;
    started_ = false;
    column_ = 0;
}

// A page break right after a paragraph's end takes the place of its hard
// return, as WordPerfect writes a hard page.
void wp_doc_writer::page_break() {
    if (started_) paragraph_end();
    return_held_ = false;
    out_.put(wp::Hard_page);
}

void wp_doc_writer::finish() {
    flush_return();
    for (std::size_t i = 0; i < on_.size(); ++i)
        set_style(static_cast<style>(i), false);
    flush_return();
}

void wp_doc_writer::flush_return() {
    if (!return_held_) return;
    return_held_ = false;
    out_.put(wp::Hard_return);
}

void wp_doc_writer::begin_paragraph() {
    if (started_) return;
    flush_return();
    started_ = true;
    // Comes after the return, so that the justification code stands at the head of the new
    // paragraph.
    if (wanted_ != current_) {
        justification(current_, wanted_);
        current_ = wanted_;
    }
}

void wp_doc_writer::justification(alignment from, alignment to) {
    constexpr unsigned Body = 2; // old and new justification
    // Counts what follows the first length word: two bytes of body, then the tail that repeats
    // length, code and group in reverse order. A larger body needs a larger array too.
    constexpr unsigned Size = Body + wp::Variable_tail;
    PutCode(out_, std::array<unsigned char, 10>{wp::Page_format_group, wp::Justification, Low(Size),
                                                High(Size), JustificationOf(from),
                                                JustificationOf(to), Low(Size), High(Size),
                                                wp::Justification, wp::Page_format_group});
}

} // namespace conv
