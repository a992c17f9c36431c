// SPDX-License-Identifier: MIT
// Writing plain text a line a paragraph, for MS-DOS or for the Apple ][.
#include <array>

#include "formats/doc_writers.h"

namespace conv {

namespace {

constexpr unsigned Tab_width = 8;

} // namespace

void line_text_writer::character(unsigned char c) {
    out_.put(c);
    ++column_;
    started_ = true;
}

void line_text_writer::characters(const unsigned char* text, std::size_t size) {
    out_.put(text, size);
    column_ += size;
    started_ = started_ || size > 0;
}

void line_text_writer::tab() {
    started_ = true;
    if (dialect_ == dialect::dos) {
        out_.put('\t');
        column_ = (column_ / Tab_width + 1) * Tab_width;
        return;
    }
    static constexpr std::array<unsigned char, Tab_width> Blanks{' ', ' ', ' ', ' ',
                                                                 ' ', ' ', ' ', ' '};
    characters(Blanks.data(), Tab_width - column_ % Tab_width);
}

void line_text_writer::paragraph_end() {
    if (dialect_ == dialect::dos)
        out_.put("\r\n");
    else
        out_.put('\r');
    column_ = 0;
    started_ = false;
    ++lines_;
}

// MS-DOS text marks a new page with a form feed before the next line, as
// awp2txt writes it; Apple ][ text has no pages.
void line_text_writer::page_break() {
    if (started_) paragraph_end();
    if (dialect_ == dialect::dos) out_.put('\f');
}

void line_text_writer::finish() {
    if (started_) paragraph_end();
}

} // namespace conv
