// A word processor document as the converters pass it from a reader to a
// writer: characters, tabs, paragraph ends, page breaks, a few character
// styles and the alignment of paragraphs. Each reader turns its file into
// these calls and each writer turns them into its own file, so every pair
// of formats shares both halves.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace conv {

enum class style { bold, underline, superscript, subscript };
constexpr int Style_count = 4;

enum class alignment { left, justified, centred, right };

// How many of the bytes, from the first, are characters of a document,
// printable ASCII ($20-$7E).
// Eight bytes at a time: a byte below $20 borrows, $7F carries into bit 7,
// and one of $80 and above has it already. Borrows and carries only move
// towards later bytes, so the first byte marked is the first one outside.
inline std::size_t printable_run(const unsigned char* bytes, std::size_t size) {
    std::size_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
        for (; n + 8 <= size; n += 8) {
            std::uint64_t w;
            std::memcpy(&w, bytes + n, 8);
            std::uint64_t outside = (((w - 0x20 * Ones) & ~w) | (w + Ones) | w) & Highs;
            if (outside) return n + static_cast<std::size_t>(std::countr_zero(outside)) / 8;
        }
    }
    while (n < size && bytes[n] >= 0x20 && bytes[n] <= 0x7E)
        ++n;
    return n;
}

class doc_sink {
  public:
    virtual ~doc_sink() = default;

    virtual void character(unsigned char c) = 0; // printable ASCII, $20-$7E
    // A run of them, as readers find them in their buffers.
    virtual void characters(const unsigned char* text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            character(text[i]);
    }
    virtual void tab() = 0;
    virtual void hard_space() { character(' '); } // a blank lines never break at
    virtual void paragraph_end() = 0;             // also ends an empty paragraph
    virtual void page_break() = 0;                // ends the paragraph too
    // Where the number of the page is printed; text alone has no place for it.
    virtual void page_number() {}
    virtual void set_style(style, bool /*on*/) {}
    // For the paragraph that begins next and those after it; a change
    // inside a paragraph waits for the next one.
    virtual void align(alignment) {}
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
