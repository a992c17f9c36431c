// SPDX-License-Identifier: MIT
// A word processor document as the converters pass it from a reader to a
// writer: characters, tabs, paragraph ends, page breaks, a few character
// styles and the alignment and line spacing of paragraphs. Each reader turns its file into
// these calls and each writer turns them into its own file, so every pair
// of formats shares both halves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "support/byte_io.h"

namespace conv {

enum class style { bold, underline, superscript, subscript };
constexpr int Style_count = 4;

// A change of style inside a run given to doc_sink::styled_characters: one
// byte below $20 (no character is), 1 to 8, a style on and then off in
// the order bold, superscript, subscript, underline (as AppleWorks numbers
// its codes, so that its writer takes them as they stand).
constexpr std::array<unsigned char, Style_count> First_mark{1, 7, 3, 5}; // by style
constexpr unsigned char style_mark(style s, bool on) {
    return static_cast<unsigned char>(First_mark[static_cast<std::size_t>(s)] + (on ? 0 : 1));
}
constexpr style marked_style(unsigned char mark) {
    constexpr std::array<style, 4> By_pair{style::bold, style::superscript, style::subscript,
                                           style::underline};
    return By_pair[static_cast<std::size_t>(mark - 1) >> 1];
}
constexpr bool marks_on(unsigned char mark) {
    return ((mark - 1) & 1) == 0;
}

enum class alignment { left, justified, centred, right };

class doc_sink {
  public:
    virtual ~doc_sink() = default;

    virtual void character(unsigned char c) = 0; // printable ASCII, $20-$7E
    // A run of them, as readers find them in their buffers.
    virtual void characters(const unsigned char* text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            character(text[i]);
    }
    // Room for up to `size` characters (at most 4096) where the sink keeps
    // them, for a reader that gathers a run straight into it; nullptr (the
    // default) where it has none. characters_placed(n) then hands on the
    // first n as characters() would, or styled_placed(n, marks, on) as
    // styled_characters() would, before any other call. Only a sink that
    // keeps styles need take styled_placed.
    virtual unsigned char* characters_room(std::size_t /*size*/) { return nullptr; }
    virtual void characters_placed(std::size_t /*n*/) {}
    virtual void styled_placed(std::size_t /*n*/, std::size_t /*marks*/, unsigned /*on*/) {}
    virtual void tab() = 0;
    virtual void hard_space() { character(' '); } // a blank lines never break at
    virtual void paragraph_end() = 0;             // also ends an empty paragraph
    virtual void page_break() = 0;                // ends the paragraph too
    // Where the number of the page is printed; text alone has no place for it.
    virtual void page_number() {}
    virtual void set_style(style, bool /*on*/) {}
    // A run of characters with changes of style among them as marks
    // (style_mark): `marks` of them, each between two characters and each
    // turning its style on or off, so that the styles `on` after it (a bit
    // each, 1 << style) are those before it with each mark's changed. The
    // same as characters() and set_style() for each piece in turn.
    virtual void styled_characters(const unsigned char* text, std::size_t size,
                                   std::size_t /*marks*/, unsigned /*on*/) {
        while (size > 0) {
            std::size_t n = printable_run(text, size);
            if (n > 0) characters(text, n);
            if (n == size) return;
            set_style(marked_style(text[n]), marks_on(text[n]));
            text += n + 1;
            size -= n + 1;
        }
    }
    // False for a sink that drops styles (its set_style does nothing), so
    // that a reader need not end a run of characters at a style's code.
    virtual bool keeps_styles() const { return true; }
    // For the paragraph that begins next and those after it; a change
    // inside a paragraph waits for the next one.
    virtual void align(alignment) {}
    // The lines each line of text takes, 1 for single spacing, from the
    // paragraph that begins next on; a spacing between two whole numbers
    // counts as the smaller.
    virtual void line_spacing(unsigned /*lines*/) {}
    // Ends what is still open; called once, at the end of the document.
    virtual void finish() = 0;

    // A character the target cannot hold: the stand-in, counted.
    void replaced() {
        ++replaced_;
        character(Stand_in);
    }
    std::uint64_t replaced_count() const { return replaced_; }

    static constexpr unsigned char Stand_in = '?';

  private:
    std::uint64_t replaced_ = 0;
};

} // namespace conv
