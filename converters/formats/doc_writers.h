// SPDX-License-Identifier: MIT
// The writers of documents: each takes the calls of a doc_sink and writes
// one kind of file through a buffered writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/appleworks/awp_format.h"
#include "model/document.h"
#include "support/byte_io.h"

namespace conv {

// An AppleWorks word processor file in the plainest form every AppleWorks
// version opens: version byte 0, default margins, no 3.0 features. A
// paragraph is wrapped at blanks into lines of at most 60 bytes (style
// codes count), each wrapped line keeping its trailing blank; tabs become
// blanks to stops every 8 columns; centred paragraphs get the centre
// command and lines placed where AppleWorks centres them, double and
// triple spaced ones the spacing commands. Right alignment needs
// AppleWorks 3.0, so such paragraphs are left-aligned.
class awp_doc_writer final : public doc_sink {
  public:
    explicit awp_doc_writer(writer& out);
    void character(unsigned char c) override;
    void characters(const unsigned char* text, std::size_t size) override;
    void styled_characters(const unsigned char* text, std::size_t size, std::size_t marks,
                           unsigned on) override;
    unsigned char* characters_room(std::size_t size) override;
    void characters_placed(std::size_t n) override { styled_placed(n, 0, on_); }
    void styled_placed(std::size_t n, std::size_t marks, unsigned on) override;
    void tab() override;
    void hard_space() override;
    void paragraph_end() override;
    void page_break() override;
    void page_number() override;
    void set_style(style s, bool on) override;
    void align(alignment a) override;
    void line_spacing(unsigned lines) override;
    void finish() override;

    std::uint64_t paragraphs() const { return paragraphs_; }
    std::uint64_t records() const { return records_; }

    // Lines are looked at and copied a block of this many bytes at a time.
    static constexpr std::size_t Block = 64;

  private:
    void append(const unsigned char* text, std::size_t size);
    void put(unsigned char byte, bool visible);
    void write_styles(bool ends_only);
    void begin_paragraph();
    void cut_lines();
    void text_record(const unsigned char* line, std::size_t length, bool last);
    void command(unsigned char code);

    writer& out_;
    // The bytes of the paragraph not yet written, `held_` of them: up to
    // Held_size, then lines are cut from them (at most a line is left); after
    // them room for a run placed there (the style codes still to be written
    // before it, then Room_size bytes), and to read or copy whole blocks.
    static constexpr std::size_t Held_size = 4096, Room_size = 4096;
    std::array<unsigned char, Held_size + Style_count + Room_size + 2 * Block> held_bytes_{};
    std::size_t held_ = 0;
    std::uint64_t column_ = 0; // of the paragraph, for tab stops
    bool started_ = false;     // the current paragraph has something
    alignment wanted_ = alignment::left, current_ = alignment::left;
    unsigned wanted_spacing_ = 1, current_spacing_ = 1; // single, double or triple
    unsigned on_ = 0, written_ = 0; // a bit a style: as asked for; as in the file
    bool styles_changed_ = false;   // on_ may differ from written_
    std::uint64_t paragraphs_ = 0, records_ = 0;
};

// WordPerfect 5.1: the 16-byte prefix and the document, left-justified to
// begin with; styles as attribute codes, tabs as tab codes, alignment as
// justification codes, a paragraph ended by a hard return.
class wp_doc_writer final : public doc_sink {
  public:
    explicit wp_doc_writer(writer& out);
    void character(unsigned char c) override;
    void characters(const unsigned char* text, std::size_t size) override;
    void tab() override;
    void hard_space() override;
    void paragraph_end() override;
    void page_break() override;
    void page_number() override;
    void set_style(style s, bool on) override;
    void align(alignment a) override;
    void finish() override;

  private:
    void flush_return();
    void begin_paragraph();
    void justification(alignment from, alignment to);

    writer& out_;
    std::uint64_t column_ = 0; // characters since the paragraph began
    bool return_held_ = false; // a hard return not yet written, which a
                               // page break that follows replaces
    bool started_ = false;
    alignment wanted_ = alignment::left, current_ = alignment::left;
    std::array<bool, Style_count> on_{};
};

// Plain text, a line a paragraph: for MS-DOS (CR LF, tabs kept) or for the
// Apple ][ (CR alone, tabs as blanks to stops every 8 columns). Page
// breaks, styles and alignment are not kept; every line is ended.
class line_text_writer final : public doc_sink {
  public:
    enum class dialect { dos, apple };
    line_text_writer(writer& out, dialect d) : out_(out), dialect_(d) {}
    void character(unsigned char c) override;
    bool keeps_styles() const override { return false; }
    void characters(const unsigned char* text, std::size_t size) override;
    unsigned char* characters_room(std::size_t size) override { return out_.room(size); }
    void characters_placed(std::size_t n) override;
    void tab() override;
    void paragraph_end() override;
    void page_break() override;
    void finish() override;

    std::uint64_t lines() const { return lines_; }

  private:
    writer& out_;
    dialect dialect_;
    std::uint64_t column_ = 0;
    bool started_ = false;
    std::uint64_t lines_ = 0;
};

} // namespace conv
