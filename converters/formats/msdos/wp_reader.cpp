// SPDX-License-Identifier: MIT
// Reading WordPerfect documents as a stream of text and codes: 5.0 and 5.1
// here, 4.2 (which has no prefix) in wp42_reader.cpp.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <tuple>
#include <utility>

#include "formats/msdos/wp_format.h"
#include "formats/msdos/wp_reader.h"
#include "formats/msdos/wp_text.h"

namespace conv {

namespace {

// The codes of one byte that stand for a character of the text: soft
// returns and soft pages (where a line was wrapped: the blank it took),
// invisible returns and hard hyphens; 0 for the others.
constexpr std::array<unsigned char, 256> As_character = [] {
    std::array<unsigned char, 256> t{};
    t[wp::Soft_return] = t[wp::Soft_page] = ' ';
    for (unsigned c = wp::Invisible_return_first; c <= wp::Invisible_return_last; ++c)
        t[c] = ' ';
    for (unsigned c = wp::Hard_hyphen_first; c <= wp::Hard_hyphen_last; ++c)
        t[c] = '-';
    return t;
}();

// Of each attribute number, the mark of its style going on (the next one
// is its going off); 0 for the attributes a document does not hold (sizes,
// italics, outline and the like).
constexpr std::array<unsigned char, 256> First_marks = [] {
    std::array<unsigned char, 256> t{};
    t[wp::Attr_bold] = style_mark(style::bold, true);
    t[wp::Attr_underline] = style_mark(style::underline, true);
    t[wp::Attr_superscript] = style_mark(style::superscript, true);
    t[wp::Attr_subscript] = style_mark(style::subscript, true);
    return t;
}();
static_assert(style_mark(style::subscript, true) + 1 == style_mark(style::subscript, false));

// Of each style mark, the bit of its style among those on, and that bit as
// the mark leaves it.
constexpr std::array<std::pair<unsigned, unsigned>, 2 * Style_count + 1> Mark_bits = [] {
    std::array<std::pair<unsigned, unsigned>, 2 * Style_count + 1> t{};
    for (unsigned char mark = 1; mark < t.size(); ++mark) {
        const unsigned bit = 1u << static_cast<unsigned>(marked_style(mark));
        t[mark] = {bit, marks_on(mark) ? bit : 0};
    }
    return t;
}();

// Text is scanned in blocks of this many bytes.
constexpr std::size_t Block = 64;

// The lowest `n` bits, n <= 64.
constexpr std::uint64_t LowBits(std::size_t n) {
    return n < 64 ? (std::uint64_t{1} << n) - 1 : ~std::uint64_t{0};
}

// Of a block of text and the two bytes after it: a bit for each byte that
// is text, soft returns made blanks as the block is copied to `shown` (soft
// pages, rarer, are taken as codes), and one for each that begins a style
// code (its byte again two on).
struct block_bits {
    std::uint64_t text, styles;
};

#if defined(__SSE2__)
block_bits BlockBits(const unsigned char* bytes, unsigned char* shown) {
    block_bits b{0, 0};
    for (std::size_t k = 0; k < Block; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
        const __m128i closing = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k + 2));
        const __m128i soft = _mm_cmpeq_epi8(v, _mm_set1_epi8(wp::Soft_return));
        const __m128i text = _mm_max_epu8(v, _mm_and_si128(soft, _mm_set1_epi8(' ')));
        const __m128i style =
            _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(wp::Attribute_on)),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8(wp::Attribute_off))),
                          _mm_cmpeq_epi8(v, closing));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(shown + k), text);
        auto bits = [k](__m128i lanes) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(lanes)))
                   << k;
        };
        b.text |= bits(printable_lanes(text));
        b.styles |= bits(style);
    }
    return b;
}
#endif

class wp_document {
  public:
    wp_document(reader& in, wp_text& text, wp_census& census)
        : in_(in), text_(text), census_(census) {}

    // The text is read a buffer at a time, and a code that runs past the
    // buffer's end byte by byte.
    result read() {
        if (result r = prefix(); !r.ok()) return r;
        text_.begin();
        for (auto [ahead, size] = in_.buffered_to_change(); size > 0;
             std::tie(ahead, size) = in_.buffered_to_change()) {
            std::size_t done = 0;
            result r = read_buffered(ahead, size, done);
            in_.take(done);
            if (r.ok() && done < size) r = read_code();
            if (!r.ok()) return r;
        }
        if (in_.failed()) return result{status::read_failed, in_.offset(), 0};
        return {};
    }

  private:
    // Reads `size` bytes of text and codes from `bytes`, up to a code that
    // does not end among them: `done`, how many were read. The characters are
    // gathered in runs, which go on through the codes that stand for one
    // (written over with it).
    result read_buffered(unsigned char* bytes, std::size_t size, std::size_t& done) {
        std::size_t i = 0;
        while (i < size) {
            i = text_.marks_styles() ? scan_text<true>(bytes, i, size)
                                     : scan_text<false>(bytes, i, size);
            const std::size_t start = i;
            for (;;) {
                i += printable_run(bytes + i, size - i);
                if (i == size || As_character[bytes[i]] == 0) break;
                bytes[i] = As_character[bytes[i]];
                ++i;
            }
            if (i > start) text_.gather(bytes + start, i - start);
            if (i == size) break;
            std::size_t length = 0;
            if (result r = take_code(bytes, i, size, length); !r.ok()) {
                done = i;
                return r;
            }
            if (length == 0) break;
            i += length;
        }
        done = i;
        return {};
    }

    // The code at bytes[i], handed on: in `length` its bytes, 0 when it does
    // not end among the `size` (nothing is done then, nor on a fault).
    result take_code(const unsigned char* bytes, std::size_t i, std::size_t size,
                     std::size_t& length) {
        const unsigned char code = bytes[i];
        const std::size_t left = size - i;
        length = 0;
        if ((code == wp::Attribute_on || code == wp::Attribute_off) && left >= 3 &&
            bytes[i + 2] == code) {
            // The commonest codes first: styles on and off.
            attribute(bytes[i + 1], code == wp::Attribute_on);
            length = 3;
        } else if (As_character[code] != 0) {
            text_.gather(&As_character[code], 1);
            length = 1;
        } else if (code < 0x80) {
            control(code);
            length = 1;
        } else if (code < wp::First_fixed) {
            single(code);
            length = 1;
        } else if (code <= wp::Last_fixed) {
            const std::size_t fixed = wp::Fixed_length[code - wp::First_fixed];
            if (left < fixed) return {};
            if (bytes[i + fixed - 1] != code)
                return result{status::wp_bad_code, in_.offset() + i, code};
            fixed_code(code, bytes + i);
            length = fixed;
        } else {
            if (left < 4) return {};
            const unsigned size_word = bytes[i + 2] | bytes[i + 3] << 8;
            if (size_word < wp::Variable_tail)
                return result{status::wp_bad_code, in_.offset() + i, code};
            if (left < 4 + size_word) return {};
            const unsigned char* tail = bytes + i + size_word;
            const unsigned char sub = bytes[i + 1];
            if ((tail[0] | tail[1] << 8) != static_cast<int>(size_word) || tail[2] != sub ||
                tail[3] != code)
                return result{status::wp_bad_code, in_.offset() + i, code};
            const std::size_t body = size_word - wp::Variable_tail;
            if (code != wp::Page_format_group ||
                !page_format(sub, bytes + i + 4, std::min<std::size_t>(body, 4), false))
                text_.skipped();
            length = 4 + size_word;
        }
        return {};
    }

    // The text from `i` on, 64 bytes at a time, straight into the run being
    // gathered: where a code begins that does not end among the `size`
    // bytes or is wrong, or the last few bytes, which read_buffered takes as
    // they come. Each block is looked at as masks of its bytes: soft returns
    // (made the blanks they stand for) and the styles going on and off cost
    // a few steps each and no guess about what comes next, and the other
    // codes are handed on from among them. Keep: whether the styles go into
    // the run as marks (else they are dropped).
    template <bool Keep>
    std::size_t scan_text(const unsigned char* bytes, std::size_t i, std::size_t size) {
#if defined(__SSE2__)
        unsigned char* to = text_.stage_end();
        std::size_t any = 0, unknown = 0, marked = text_.marks();
        unsigned on = text_.styles_on();
        bool after_text = text_.ends_with_character();
        // A block and the bytes that close a style code at its end.
        while (size - i >= Block + 2) {
            // Room for a block, a mark a style code in it and a block copied whole.
            if (text_.stage_limit() - to < static_cast<std::ptrdiff_t>(3 * Block)) {
                text_.staged_to(to, marked, on);
                text_.flush();
                to = text_.stage_end();
                marked = 0;
                after_text = false;
            }
            auto [text, styles] = BlockBits(bytes + i, block_.data());
            // Style codes that overlap are read one by one, as they follow.
            const std::uint64_t inside = styles << 1 | styles << 2;
            if ((styles & inside) != 0) break;
            const std::uint64_t others = ~(text | styles | inside);
            // The block from `from` on, up to each code it holds.
            std::size_t from = 0;
            for (;;) {
                const std::uint64_t ahead = ~LowBits(from);
                const std::uint64_t stops = others & ahead;
                const std::size_t end =
                    stops != 0 ? static_cast<std::size_t>(std::countr_zero(stops)) : Block;
                const std::uint64_t before = LowBits(end);
                // The text from `from` up to `upto`.
                auto copy = [&](std::size_t upto) {
                    std::memcpy(to, block_.data() + from, Block);
                    const std::size_t n = upto - from;
                    to += n;
                    any |= n;
                    if constexpr (Keep) after_text = after_text || n > 0;
                };
                for (std::uint64_t s = styles & ahead & before; s != 0; s &= s - 1) {
                    const auto at = static_cast<std::size_t>(std::countr_zero(s));
                    copy(at);
                    from = at + 3;
                    const unsigned char first = First_marks[bytes[i + at + 1]];
                    if constexpr (!Keep) {
                        unknown += first == 0 ? 1 : 0;
                        continue;
                    }
                    if (first == 0) {
                        ++unknown;
                        continue;
                    }
                    const auto mark =
                        static_cast<unsigned char>(first + (bytes[i + at] == wp::Attribute_off));
                    // The style's bit, and the bit as the mark leaves it.
                    const auto [bit, set] = Mark_bits[mark];
                    if (after_text && (on & bit) != set) {
                        *to++ = mark;
                        on ^= bit;
                        ++marked;
                        after_text = false;
                    } else {
                        // One that changes nothing, or follows another: by itself.
                        text_.staged_to(to, marked, on);
                        text_.set_style(marked_style(mark), set != 0);
                        to = text_.stage_end();
                        marked = 0;
                        on = text_.styles_on();
                        after_text = false;
                    }
                }
                if (end > from) {
                    copy(end);
                    from = end;
                }
                if (end == Block) break;
                // A code among the text: handed on, the run gathered so far first.
                text_.staged_to(to, marked, on);
                if (any != 0) text_.shown();
                any = 0;
                std::size_t length = 0;
                result r = take_code(bytes, i + end, size, length);
                to = text_.stage_end();
                marked = text_.marks();
                on = text_.styles_on();
                after_text = text_.ends_with_character();
                if (!r.ok() || length == 0) {
                    census_.codes_skipped += unknown;
                    return i + end;
                }
                from = end + length;
                // A style code seen in the code's bytes hid the two after it:
                // the block is looked at again from there.
                if (from >= Block || (styles >> (from - 1) & 1) != 0 ||
                    (from >= 2 && (styles >> (from - 2) & 1) != 0))
                    break;
            }
            i += from;
        }
        text_.staged_to(to, marked, on);
        if (any != 0) text_.shown();
        census_.codes_skipped += unknown;
#endif
        return i;
    }

    // One code of several bytes, read byte by byte.
    result read_code() {
        std::uint64_t at = in_.offset();
        int c = in_.get();
        if (c < 0) return {};
        auto code = static_cast<unsigned char>(c);
        return code <= wp::Last_fixed ? fixed(code, at) : variable(code, at);
    }

    result prefix() {
        std::array<unsigned char, wp::Prefix_size> p{};
        for (std::size_t i = 0; i < p.size(); ++i) {
            int c = in_.get();
            if (c < 0) {
                if (in_.failed()) return result{status::read_failed, in_.offset(), 0};
                if (i < wp::Magic.size()) return result{status::not_wp, 0, 0};
                return result{status::wp_short, i, 0};
            }
            p[i] = static_cast<unsigned char>(c);
            if (i < wp::Magic.size() && p[i] != wp::Magic[i]) return result{status::not_wp, 0, 0};
        }
        if (p[wp::File_type_at] != wp::File_type_document)
            return result{status::wp_not_document, wp::File_type_at, p[wp::File_type_at]};
        if (p[wp::Major_at] != wp::Major_5)
            return result{status::wp_version, wp::Major_at, p[wp::Major_at]};
        if (p[wp::Key_at] != 0 || p[wp::Key_at + 1] != 0)
            return result{status::wp_encrypted, wp::Key_at, 0};
        census_.minor_version = p[wp::Minor_at];
        unsigned document = p[wp::Document_at] | p[wp::Document_at + 1] << 8 |
                            p[wp::Document_at + 2] << 16 |
                            static_cast<unsigned>(p[wp::Document_at + 3]) << 24;
        if (document < wp::Prefix_size)
            return result{status::wp_bad_pointer, wp::Document_at, document};
        if (!packets(document)) {
            if (in_.failed()) return result{status::read_failed, in_.offset(), 0};
            return result{status::wp_bad_pointer, wp::Document_at, document};
        }
        return {};
    }

    // Goes through the packets between the prefix and the text, up to
    // `document`; false when the file ends first. Of the packets only the
    // initial codes are read, the settings the body begins with. They are
    // read as the bytes go by, so only indexes and packets ahead are found
    // (WordPerfect writes them in that order); an index that does not add
    // up is passed over like any other byte of the area.
    bool packets(std::uint64_t document) {
        std::uint64_t next_index = wp::Prefix_size, codes_at = 0, codes_size = 0;
        while (in_.offset() < document) {
            const std::uint64_t at = in_.offset();
            if (at == next_index) {
                next_index = 0;
                if (!index_block(document, next_index, codes_at, codes_size)) return false;
                continue;
            }
            if (at == codes_at) {
                codes_at = 0;
                if (!initial_codes(std::min(codes_size, document - at))) return false;
                continue;
            }
            std::uint64_t until = document;
            for (std::uint64_t mark : {next_index, codes_at})
                if (mark > at) until = std::min(until, mark);
            if (!skip(until - at)) return false;
        }
        return true;
    }

    // An index block at the reader's offset: where the next block and the
    // initial codes are, when they lie ahead.
    bool index_block(std::uint64_t document, std::uint64_t& next_index, std::uint64_t& codes_at,
                     std::uint64_t& codes_size) {
        std::array<unsigned char, wp::Index_entry_size> e{};
        auto word = [&](std::size_t i) { return static_cast<unsigned>(e[i] | e[i + 1] << 8); };
        auto dword = [&](std::size_t i) {
            return static_cast<std::uint64_t>(word(i)) | static_cast<std::uint64_t>(word(i + 2))
                                                             << 16;
        };
        if (document - in_.offset() < e.size()) return true;
        if (in_.read(e.data(), e.size()) < e.size()) return false;
        if (word(0) != wp::Index_header) return true;
        const unsigned entries = word(2);
        const std::uint64_t next = dword(6);
        for (unsigned i = 1; i < entries && document - in_.offset() >= e.size(); ++i) {
            if (in_.read(e.data(), e.size()) < e.size()) return false;
            if (word(0) == wp::Packet_initial_codes && codes_at == 0 && dword(6) >= in_.offset()) {
                codes_size = dword(2);
                codes_at = dword(6);
            }
        }
        if (next >= in_.offset()) next_index = next;
        return true;
    }

    // The initial codes: codes as in the text, of which the justification
    // and the line spacing are taken (before the text begins, so for its
    // first paragraph on).
    // What does not read as a code ends them.
    bool initial_codes(std::uint64_t size) {
        std::array<unsigned char, 4096> codes{};
        const std::size_t kept =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, codes.size()));
        if (in_.read(codes.data(), kept) < kept) return false;
        for (std::size_t i = 0; i < kept;) {
            const unsigned char code = codes[i];
            std::size_t length = 0;
            if (code >= wp::First_fixed && code <= wp::Last_fixed) {
                length = wp::Fixed_length[code - wp::First_fixed];
            } else if (code >= wp::First_variable && kept - i >= 4) {
                const std::size_t size_word = codes[i + 2] | codes[i + 3] << 8;
                if (size_word < wp::Variable_tail) break;
                length = 4 + size_word;
            }
            if (length < 3 || length > kept - i || codes[i + length - 1] != code) break;
            if (code == wp::Page_format_group && length >= 4 + wp::Variable_tail)
                page_format(codes[i + 1], &codes[i + 4], length - 4 - wp::Variable_tail, true);
            i += length;
        }
        return skip(size - kept);
    }

    bool skip(std::uint64_t n) {
        while (n > 0) {
            std::size_t ahead = in_.buffered().second;
            if (ahead == 0) return false;
            std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(ahead, n));
            in_.take(step);
            n -= step;
        }
        return true;
    }

    void control(unsigned char code) {
        if (code == wp::Page_number)
            text_.page_number();
        else
            text_.control(code);
    }

    void single(unsigned char code) {
        if (code == wp::Hard_return_soft_page || code == wp::Deletable_return ||
            code == wp::Dormant_return) {
            text_.end_paragraph();
        } else if (code >= wp::Invisible_return_first && code <= wp::Invisible_return_last) {
            text_.show(' ');
        } else if (code == wp::Hard_space) {
            text_.hard_space();
        } else if (code >= wp::Hard_hyphen_first && code <= wp::Hard_hyphen_last) {
            text_.show('-');
        } else {
            text_.skipped(); // soft hyphens, ends of centring and the like
        }
    }

    result fixed(unsigned char code, std::uint64_t at) {
        std::array<unsigned char, 16> body{};
        std::size_t length = wp::Fixed_length[code - wp::First_fixed];
        if (in_.read(body.data() + 1, length - 1) < length - 1) return cut(code, at);
        if (body[length - 1] != code) return result{status::wp_bad_code, at, code};
        fixed_code(code, body.data());
        return {};
    }

    // A code of fixed length, whole: body[0] is the code.
    void fixed_code(unsigned char code, const unsigned char* body) {
        switch (code) {
        case wp::Extended_character:
            // Character set 0 is ASCII; the others hold nothing AppleWorks
            // or plain 7-bit text can show.
            if (body[2] == 0 && body[1] >= 0x20 && body[1] <= 0x7E)
                text_.show(body[1]);
            else
                text_.replaced();
            break;
        case wp::Tab_group:
            tab_code(body[1]);
            break;
        case wp::Indent:
            text_.tab();
            break;
        case wp::Attribute_on:
        case wp::Attribute_off:
            attribute(body[1], code == wp::Attribute_on);
            break;
        default:
            text_.skipped();
            break;
        }
    }

    void tab_code(unsigned char flags) {
        unsigned char kind = flags & wp::Tab_kind_mask;
        bool centre = kind == wp::Tab_centre_margins || kind == wp::Tab_centre_here;
        if ((centre || kind == wp::Tab_flush_right) && text_.at_line_start()) {
            text_.align_line(centre ? alignment::centred : alignment::right);
        } else if (kind == wp::Tab_back) {
            text_.skipped(); // a margin release moves nothing in plain text
        } else {
            text_.tab();
        }
    }

    void attribute(unsigned char which, bool on) {
        switch (which) {
        case wp::Attr_bold:
            text_.set_style(style::bold, on);
            break;
        case wp::Attr_underline:
            text_.set_style(style::underline, on);
            break;
        case wp::Attr_superscript:
            text_.set_style(style::superscript, on);
            break;
        case wp::Attr_subscript:
            text_.set_style(style::subscript, on);
            break;
        default:
            text_.skipped(); // sizes, italics, outline and the like
            break;
        }
    }

    result variable(unsigned char code, std::uint64_t at) {
        int sub = in_.get();
        int low = sub < 0 ? -1 : in_.get();
        int high = low < 0 ? -1 : in_.get();
        if (high < 0) return cut(code, at);
        unsigned size = static_cast<unsigned>(low | high << 8);
        if (size < wp::Variable_tail) return result{status::wp_bad_code, at, code};
        std::array<unsigned char, 4> head{};
        std::size_t body = size - wp::Variable_tail, kept = std::min(body, head.size());
        if (in_.read(head.data(), kept) < kept) return cut(code, at);
        // The rest of the body is passed over a buffer at a time.
        for (std::size_t left = body - kept; left > 0;) {
            std::size_t ahead = in_.buffered().second;
            if (ahead == 0) return cut(code, at);
            in_.take(std::min(ahead, left));
            left -= std::min(ahead, left);
        }
        std::array<unsigned char, wp::Variable_tail> tail{};
        if (in_.read(tail.data(), tail.size()) < tail.size()) return cut(code, at);
        if ((tail[0] | tail[1] << 8) != static_cast<int>(size) || tail[2] != sub || tail[3] != code)
            return result{status::wp_bad_code, at, code};
        if (code != wp::Page_format_group || !page_format(sub, head.data(), kept, false))
            text_.skipped();
        return {};
    }

    // Hands on what of a page format code a document can hold: the new
    // justification and line spacing (`body` holds the first `size` bytes
    // of the code's body). In the initial codes the justification is the
    // one the text begins with.
    bool page_format(int sub, const unsigned char* body, std::size_t size, bool initial) {
        if (sub == wp::Justification && size >= 2) {
            if (initial)
                text_.start_with(Justification(body[1]));
            else
                text_.justify(Justification(body[1]));
            return true;
        }
        if (sub == wp::Spacing && size >= 4) {
            text_.line_spacing(body[3]); // the whole lines of the new spacing
            return true;
        }
        return false;
    }

    static alignment Justification(unsigned char how) {
        switch (how) {
        case wp::Justify_left:
            return alignment::left;
        case wp::Justify_centre:
            return alignment::centred;
        case wp::Justify_right:
            return alignment::right;
        default:
            return alignment::justified;
        }
    }

    result cut(unsigned char code, std::uint64_t at) {
        if (in_.failed()) return result{status::read_failed, in_.offset(), 0};
        return result{status::wp_cut_code, at, code};
    }

    reader& in_;
    wp_text& text_;
    wp_census& census_;
    // The block scan_text looks at, soft returns made blanks, with room to
    // copy a whole block from any point in it.
    alignas(16) std::array<unsigned char, 2 * Block> block_{};
};

} // namespace

result read_wp(byte_source& in, doc_sink& out, wp_census* census) {
    wp_census local;
    wp_census& c = census ? *census : local;
    c = wp_census{};
    reader rd(in);
    wp_text text(out, c);
    // 5.0 and later begin with $FF "WPC"; 4.2 documents never hold $FF.
    result r = rd.peek() == wp::Magic[0] ? wp_document(rd, text, c).read() : read_wp42(rd, text, c);
    if (!r.ok()) return r;
    text.flush();
    out.finish();
    return r;
}

} // namespace conv
