// SPDX-License-Identifier: MIT
// Byte streams for the converters: where bytes come from (a file descriptor
// or a block of memory) and where they go, with fixed buffers so a file of
// any size is converted in bounded memory.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace conv {

#if defined(__SSE2__)
// Of sixteen bytes, all ones in each that is printable ASCII: one added,
// exactly those are above $20 as signed bytes ($7F and the bytes of $80 and
// above become negative, $1F becomes $20).
inline __m128i printable_lanes(__m128i v) {
    return _mm_cmpgt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(0x20));
}
// Of sixteen bytes, a bit for each that is not printable ASCII.
inline std::uint32_t outside_printable(__m128i v) {
    return ~static_cast<std::uint32_t>(_mm_movemask_epi8(printable_lanes(v))) & 0xFFFF;
}
#endif

// How many of the bytes, from the first, are printable ASCII ($20-$7E):
// the characters of a document, the plain text of a value.
inline std::size_t printable_run(const unsigned char* bytes, std::size_t size) {
    std::size_t n = 0;
#if defined(__SSE2__)
    auto in = [&](std::size_t at) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(
            printable_lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)))));
    };
    // Thirty-two bytes at a time, then sixteen.
    for (; n + 32 <= size; n += 32) {
        std::uint32_t found = ~(in(n) | in(n + 16) << 16);
        if (found) return n + static_cast<std::size_t>(std::countr_zero(found));
    }
    if (n + 16 <= size) {
        if (std::uint32_t found = ~in(n)&0xFFFF)
            return n + static_cast<std::size_t>(std::countr_zero(found));
        n += 16;
    }
    // The last few as the last sixteen, the ones before them known to be in.
    if (n < size && size >= 16) {
        std::uint32_t found = ~in(size - 16) & 0xFFFF;
        return found ? size - 16 + static_cast<std::size_t>(std::countr_zero(found)) : size;
    }
#endif
    // Eight bytes at a time: a byte below $20 borrows, $7F carries into bit
    // 7, and one of $80 and above has it already. Borrows and carries only
    // move towards later bytes, so the first byte marked is the first one
    // outside.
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

// Whether every byte is printable ASCII ($20-$7E), sixteen at a time where
// the processor compares that many at once, else eight (the last word or
// block overlapping the one before it).
inline bool all_printable(std::string_view t) {
    const char* p = t.data();
    const std::size_t n = t.size();
#if defined(__SSE2__)
    // Signed, bytes of $80 and above are below $20 too.
    auto plain = [](__m128i b) {
        const __m128i below = _mm_set1_epi8(0x20), above = _mm_set1_epi8(0x7E);
        return _mm_movemask_epi8(
                   _mm_or_si128(_mm_cmplt_epi8(b, below), _mm_cmpgt_epi8(b, above))) == 0;
    };
    auto load = [&](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    };
    if (n >= 16) {
        for (std::size_t at = 0; at + 16 < n; at += 16)
            if (!plain(load(at))) return false;
        return plain(load(n - 16));
    }
    if (n >= 8) {
        auto half = [&](std::size_t at) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + at));
        };
        return plain(_mm_unpacklo_epi64(half(0), half(n - 8)));
    }
#else
    if (n >= 8) {
        auto word = [&](std::size_t at) {
            return printable_run(reinterpret_cast<const unsigned char*>(p) + at, 8) == 8;
        };
        for (std::size_t at = 0; at + 8 < n; at += 8)
            if (!word(at)) return false;
        return word(n - 8);
    }
#endif
    if (n >= 4) {
        // Two halves, overlapping, in one word, checked as printable_run does.
        std::uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
        std::uint64_t w = low | static_cast<std::uint64_t>(high) << 32;
        return ((((w - 0x20 * Ones) & ~w) | (w + Ones) | w) & Highs) == 0;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) < 0x20 || static_cast<unsigned char>(p[i]) > 0x7E)
            return false;
    return true;
}

// Up to four bytes that end a run (one may be given more than once), for
// run_before.
class stop_bytes {
  public:
    stop_bytes(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
        : words_{a * Ones, b * Ones, c * Ones, d * Ones} {
        for (unsigned char stop : {a, b, c, d})
            is_stop_[stop] = true;
#if defined(__SSE2__)
        unsigned char stops[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i)
            vectors_[i] = _mm_set1_epi8(static_cast<char>(stops[i]));
#endif
    }

    // How many of the bytes, from the first, are none of the stops: sixteen
    // at a time with SSE2, then eight at a time (a byte equal to a stop is
    // zero after the exclusive or, and the zero test marks the first zero
    // byte exactly, its borrow only marking later ones), then the last few
    // looked up one by one.
    std::size_t run_before(const unsigned char* bytes, std::size_t size) const {
        std::size_t n = 0;
#if defined(__SSE2__)
        const __m128i a = vectors_[0], b = vectors_[1], c = vectors_[2], d = vectors_[3];
        for (; n + 16 <= size; n += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
            __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, c), _mm_cmpeq_epi8(v, d)));
            if (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(hit)))
                return n + static_cast<std::size_t>(std::countr_zero(found));
        }
#endif
        if constexpr (std::endian::native == std::endian::little) {
            for (; n + 8 <= size; n += 8) {
                std::uint64_t w;
                std::memcpy(&w, bytes + n, 8);
                std::uint64_t found = 0;
                for (std::uint64_t s : words_) {
                    std::uint64_t v = w ^ s;
                    found |= (v - Ones) & ~v;
                }
                found &= Highs;
                if (found) return n + static_cast<std::size_t>(std::countr_zero(found)) / 8;
            }
        }
        while (n < size && !is_stop_[bytes[n]])
            ++n;
        return n;
    }

  private:
    static constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
#if defined(__SSE2__)
    __m128i vectors_[4]; // each stop in every byte
#endif
    std::array<std::uint64_t, 4> words_;
    std::array<bool, 256> is_stop_{};
};

// Copies `n` bytes (a value or a cell, seldom more than a few hundred) with
// a few loads and stores, the last ones overlapping those before, in place
// of a call or a string instruction whose start-up costs more than the copy.
inline void copy_short(unsigned char* to, const unsigned char* from, std::size_t n) {
    if (n > 128) {
        std::memcpy(to, from, n);
    } else if (n >= 16) {
        // Straight-line blocks (the longest AppleWorks value or cell takes
        // eight): a loop of them would be made a string copy again.
        auto block = [&](std::size_t at) { std::memcpy(to + at, from + at, 16); };
        block(0);
        if (n > 32)
            for (std::size_t at : {16, 32, 48, 64, 80, 96})
                if (n > at + 16) block(at);
        block(n - 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}
inline void copy_short(unsigned char* to, std::string_view from) {
    copy_short(to, reinterpret_cast<const unsigned char*>(from.data()), from.size());
}

// Copies `n` bytes when every one is printable ASCII, else copies nothing:
// whether it did. The usual value, 16 to 64 bytes, is checked and copied in
// the same loads, two or four (the last ones overlapping those before).
__attribute__((always_inline)) inline bool
copy_printable(unsigned char* to, const unsigned char* from, std::size_t n) {
#if defined(__SSE2__)
    if (n >= 16 && n <= 64) {
        auto load = [&](std::size_t at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        };
        auto store = [&](std::size_t at, __m128i v) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), v);
        };
        __m128i head = load(0), tail = load(n - 16);
        if (n <= 32) {
            if (outside_printable(head) | outside_printable(tail)) return false;
            store(0, head);
            store(n - 16, tail);
            return true;
        }
        __m128i second = load(16), before_tail = load(n - 32);
        if (outside_printable(head) | outside_printable(second) | outside_printable(before_tail) |
            outside_printable(tail))
            return false;
        store(0, head);
        store(16, second);
        store(n - 32, before_tail);
        store(n - 16, tail);
        return true;
    }
#endif
    if (!all_printable(std::string_view(reinterpret_cast<const char*>(from), n))) return false;
    copy_short(to, from, n);
    return true;
}

class byte_source {
  public:
    virtual ~byte_source() = default;
    // Up to `size` bytes into `buf`: the count, 0 at the end, -1 on a read error.
    virtual long read(unsigned char* buf, std::size_t size) = 0;
    // Starts again from the first byte, for converters that read a file
    // twice rather than hold it; false when the source cannot do that.
    virtual bool rewind() { return false; }
};

class byte_sink {
  public:
    virtual ~byte_sink() = default;
    // All `size` bytes or false.
    virtual bool write(const unsigned char* data, std::size_t size) = 0;
};

class fd_source final : public byte_source {
  public:
    explicit fd_source(int fd) : fd_(fd) {}
    long read(unsigned char* buf, std::size_t size) override;
    bool rewind() override;

  private:
    int fd_;
};

class fd_sink final : public byte_sink {
  public:
    // `early_writeback` for a new file that is flushed to the disk when
    // complete: the kernel is asked to start writing every few megabytes, so
    // that flush has only the last of them to wait for.
    explicit fd_sink(int fd, bool early_writeback = false)
        : fd_(fd), early_writeback_(early_writeback) {}
    bool write(const unsigned char* data, std::size_t size) override;

  private:
    int fd_;
    bool early_writeback_;
    std::uint64_t written_ = 0, started_ = 0; // bytes written; of those, sent to the disk
};

class memory_source final : public byte_source {
  public:
    memory_source(const void* data, std::size_t size)
        : start_(static_cast<const unsigned char*>(data)), next_(start_), size_(size), left_(size) {
    }
    explicit memory_source(std::string_view bytes) : memory_source(bytes.data(), bytes.size()) {}
    long read(unsigned char* buf, std::size_t size) override;
    bool rewind() override {
        next_ = start_;
        left_ = size_;
        return true;
    }

  private:
    const unsigned char* start_;
    const unsigned char* next_;
    std::size_t size_, left_;
};

class string_sink final : public byte_sink {
  public:
    bool write(const unsigned char* data, std::size_t size) override {
        bytes.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    std::string bytes;
};

// Takes everything and keeps nothing: for walks that only check a file.
class null_sink final : public byte_sink {
  public:
    bool write(const unsigned char*, std::size_t) override { return true; }
};

// What every converter says when reader::lost_bit_7() is true.
constexpr const char* Seven_bit_text = "damaged file: bit 7 of every byte is lost, as after a "
                                       "7-bit text transfer; copy it again as binary";

// Reads a source one byte at a time through a buffer.
class reader {
  public:
    static constexpr std::size_t Buffer_size = 128 * 1024; // read at a time
    explicit reader(byte_source& source) : source_(source) {}

    // The next byte, or -1 at the end or after a read error (see failed()).
    int get() {
        if (next_ == end_ && !refill()) return -1;
        ++offset_;
        return buf_[next_++];
    }
    // Up to `size` bytes into `out`, fewer only at the end or after a read
    // error: how many.
    std::size_t read(unsigned char* out, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            if (next_ == end_ && !refill()) break;
            std::size_t n = std::min(size - done, end_ - next_);
            std::memcpy(out + done, buf_.data() + next_, n);
            next_ += n;
            offset_ += n;
            done += n;
        }
        return done;
    }
    // The bytes read ahead and not yet taken (more are read when there are
    // none; none at the end), for readers that take runs of them at once:
    // take(n) then takes n of them.
    std::pair<const unsigned char*, std::size_t> buffered() {
        if (next_ == end_) refill();
        return {buf_.data() + next_, end_ - next_};
    }
    // How many bytes are read ahead, without reading more: while it is not
    // 0, the bytes buffered() gives stay where they are.
    std::size_t held() const { return end_ - next_; }
    void take(std::size_t n) {
        next_ += n;
        offset_ += n;
    }
    // The same bytes, for a reader that rewrites some of them in place as
    // it takes them (they are not read again).
    std::pair<unsigned char*, std::size_t> buffered_to_change() {
        if (next_ == end_) refill();
        return {buf_.data() + next_, end_ - next_};
    }
    // The next byte without taking it, or -1 at the end or after a read error.
    int peek() {
        if (next_ == end_ && !refill()) return -1;
        return buf_[next_];
    }
    bool failed() const { return failed_; }
    std::uint64_t offset() const { return offset_; } // bytes taken so far
    // Back to the first byte of the source; false when it cannot go back.
    bool rewind();

    // For the readers of Apple ][ binary files: keep, from every buffer read
    // until a byte above $7F shows up (in such files, at once), what tells a
    // file sent through a 7-bit text transfer.
    void watch_bit_7() { watching_ = true; }
    // Reads the rest of the source and tells whether it looks like that: not
    // one byte above $7F, and $7F $7F where the $FF $FF marks of the Apple ][
    // formats were. Meant for when a reader has found a fault: the bytes left
    // are thrown away. False unless watch_bit_7() was called first.
    bool lost_bit_7();

  private:
    bool refill();
    void look_for_bit_7(std::size_t size);

    byte_source& source_;
    std::array<unsigned char, Buffer_size> buf_{};
    std::size_t next_ = 0, end_ = 0;
    std::uint64_t offset_ = 0;
    bool failed_ = false, at_end_ = false;
    // Kept from every buffer read until a byte above $7F shows up.
    bool watching_ = false, high_bit_ = false, seven_bit_marks_ = false;
    unsigned char last_ = 0;
};

// Writes to a sink through a buffer; a failed write sticks until the end.
// The sink is given whole blocks of Block bytes (the last write aside), so
// the file is written in blocks where they lie in it, however its records
// fall: the page cache then holds it in large pieces, which is cheaper to
// fill, flush and drop than a file written at odd offsets.
class writer {
  public:
    static constexpr std::size_t Block = 128 * 1024;
    static constexpr std::size_t Most_room = 64 * 1024; // see room()

    explicit writer(byte_sink& sink) : sink_(sink) {}

    void put(unsigned char byte) {
        if (used_ >= Block) drain();
        buf_[used_++] = byte;
    }
    void put(std::string_view text) {
        put(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    void put(const unsigned char* data, std::size_t size) {
        if (used_ + size > Block) {
            put_across(data, size);
            return;
        }
        copy_short(buf_.data() + used_, data, size);
        used_ += size;
    }
    // Little-endian words, as both the Apple ][ and the PC formats keep them.
    void put_word(unsigned value) {
        put(static_cast<unsigned char>(value & 0xFF));
        put(static_cast<unsigned char>(value >> 8 & 0xFF));
    }
    void put_long(std::uint32_t value) {
        put_word(value & 0xFFFF);
        put_word(value >> 16);
    }
    void repeat(unsigned char byte, std::size_t count) {
        while (count > 0) {
            if (used_ >= Block) drain();
            std::size_t n = std::min(count, Block - used_);
            std::memset(buf_.data() + used_, byte, n);
            used_ += n;
            count -= n;
        }
    }
    // Room for `size` bytes (at most Most_room) laid out in place, for
    // writers that build a record where it goes: the pointer to write them
    // at, of which commit(n) then keeps n, n <= size. What is kept may run
    // past the block into the room beyond it, and goes with the next one.
    unsigned char* room(std::size_t size) {
        if (used_ >= Block) drain();
        if (used_ + size > buf_.size()) flush(); // more than Most_room asked for
        return buf_.data() + used_;
    }
    void commit(std::size_t n) { used_ += n; }
    // Hands everything buffered to the sink; false if any write failed.
    bool flush();
    bool failed() const { return failed_; }

  private:
    // Hands on a block and keeps what ran past it.
    void drain();
    // put() of bytes that fill the block.
    void put_across(const unsigned char* data, std::size_t size);

    byte_sink& sink_;
    std::array<unsigned char, Block + Most_room> buf_{};
    std::size_t used_ = 0;
    bool failed_ = false;
};

} // namespace conv
