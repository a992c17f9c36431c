// SPDX-License-Identifier: MIT
// Reading plain text: the MS-DOS kind and the Apple ][ kind.
#include "formats/text/text_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <tuple>

#include "support/appleworks_text.h"

namespace conv {

namespace {

// A file with more control codes than one in this many bytes is no text.
constexpr std::uint64_t Text_control_ratio = 20;
constexpr std::uint64_t Text_control_allowance = 4;

// How many of the bytes, from the first, are printable with bit 7 cleared,
// each copied so into `out` (room for `size`).
std::size_t SevenBitRun(const unsigned char* bytes, std::size_t size, unsigned char* out) {
    std::size_t n = 0;
#if defined(__SSE2__)
    for (; n + 16 <= size; n += 16) {
        __m128i plain = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n)),
                                      _mm_set1_epi8(0x7F));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), plain);
        if (std::uint32_t found = outside_printable(plain))
            return n + static_cast<std::size_t>(std::countr_zero(found));
    }
#endif
    for (; n < size; ++n) {
        unsigned char plain = bytes[n] & 0x7F;
        if (plain < 0x20 || plain > 0x7E) break;
        out[n] = plain;
    }
    return n;
}

} // namespace

result read_plain_text(byte_source& in, doc_sink& out) {
    reader rd(in);
    bool after_cr = false; // a LF right after a CR ends no second line
    unsigned awaited = 0;  // continuation bytes still due in a UTF-8 sequence
    // A buffer at a time: runs of printable characters go on whole, straight
    // from it, and the bytes between them one by one.
    for (auto [ahead, size] = rd.buffered(); size > 0; std::tie(ahead, size) = rd.buffered()) {
        for (std::size_t i = 0; i < size;) {
            if (awaited == 0) {
                std::size_t run = printable_run(ahead + i, size - i);
                if (run > 0) {
                    after_cr = false;
                    out.characters(ahead + i, run);
                    i += run;
                    continue;
                }
            }
            unsigned char byte = ahead[i++];
            if (awaited > 0) {
                if (byte >= 0x80 && byte <= 0xBF) {
                    if (--awaited == 0) out.replaced();
                    continue;
                }
                awaited = 0;
                out.replaced(); // a cut sequence is one character
            }
            if (byte == '\n' && after_cr) {
                after_cr = false;
                continue;
            }
            after_cr = byte == '\r';
            if (byte == '\r' || byte == '\n')
                out.paragraph_end();
            else if (byte == '\t')
                out.tab();
            else if (byte >= 0x20 && byte <= 0x7E)
                out.character(byte);
            else if ((awaited = utf8_continuations(byte)) == 0)
                out.replaced();
        }
        rd.take(size);
    }
    if (awaited > 0) out.replaced();
    if (rd.failed()) return result{status::read_failed, rd.offset(), 0};
    out.finish();
    return {};
}

result read_apple_text(byte_source& in, doc_sink& out, apple_text_census* census) {
    reader rd(in);
    apple_text_census local;
    apple_text_census& c = census ? *census : local;
    c = apple_text_census{};
    bool after_cr = false;
    // NULs pad the last sector of a DOS 3.3 file and each record of a
    // random-access text file, after its CR; elsewhere they are no text.
    std::uint64_t nuls = 0;
    bool padding = false;
    std::array<unsigned char, 4096> run{};
    for (;;) {
        // Runs of printable characters (bit 7 cleared) go on whole.
        auto [ahead, size] = rd.buffered();
        if (size == 0) break;
        std::size_t n = SevenBitRun(ahead, std::min(size, run.size()), run.data());
        if (n > 0) {
            if (!padding) c.controls += nuls;
            nuls = 0;
            after_cr = false;
            c.bytes += n;
            out.characters(run.data(), n);
            rd.take(n);
            continue;
        }
        auto byte = static_cast<unsigned char>(rd.get() & 0x7F);
        ++c.bytes;
        if (byte == 0) {
            if (nuls++ == 0) padding = after_cr;
            continue;
        }
        if (!padding) c.controls += nuls;
        nuls = 0;
        if (byte == '\n' && after_cr) {
            after_cr = false;
            continue;
        }
        after_cr = byte == '\r';
        if (byte == '\r' || byte == '\n') {
            out.paragraph_end();
        } else if (byte == '\t') {
            out.tab();
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out.character(byte);
        } else {
            ++c.controls;
            out.replaced();
        }
    }
    if (rd.failed()) return result{status::read_failed, rd.offset(), 0};
    if (c.controls > Text_control_allowance && c.controls * Text_control_ratio > c.bytes)
        return result{status::not_text, c.bytes,
                      static_cast<unsigned>(std::min<std::uint64_t>(c.controls, UINT_MAX))};
    out.finish();
    return {};
}

} // namespace conv
