// SPDX-License-Identifier: MIT
// ShrinkIt's LZW/2, written. A thread is a volume byte and the escape
// byte of the run-length coding, then one header and body per 4K chunk:
// the length after run-length coding (4096: not coded) with bit 15 set
// when LZW follows, and then the LZW bytes' length plus four. Codes are
// 9 to 12 bits, low bit first, each chunk's codes starting on a byte; a
// code's width is the one the decoder gives the code it reads next (the
// bit width of its next free code plus one, at most 12).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "disks/codecs/pack.h"

namespace disk::pack {

namespace {

constexpr std::size_t Chunk = 4096;
constexpr unsigned char Escape = 0xDB;
constexpr unsigned Clear_code = 0x100;
constexpr unsigned First_code = 0x101;
constexpr unsigned Table_size = 4096;
constexpr unsigned Min_run = 4; // shorter runs of a byte other than the escape stay as they are

// Runs of one byte as escape, byte, count - 1 (the escape byte itself
// always so); the length written, which is of no use at Chunk or more.
std::size_t run_code(const unsigned char* in, unsigned char* out) {
    std::size_t o = 0;
    for (std::size_t i = 0; i < Chunk;) {
        const unsigned char b = in[i];
        std::size_t n = 1;
        while (i + n < Chunk && n < 256 && in[i + n] == b)
            ++n;
        if (n >= Min_run || b == Escape) {
            out[o++] = Escape;
            out[o++] = b;
            out[o++] = static_cast<unsigned char>(n - 1);
        } else {
            std::memset(out + o, b, n);
            o += n;
        }
        i += n;
        if (o >= Chunk) return o;
    }
    return o;
}

class bit_writer {
  public:
    explicit bit_writer(std::vector<unsigned char>& out) : out_(out) {}
    void put(unsigned code, unsigned width) {
        acc_ |= static_cast<std::uint32_t>(code) << have_;
        have_ += width;
        while (have_ >= 8) {
            out_.push_back(static_cast<unsigned char>(acc_));
            acc_ >>= 8;
            have_ -= 8;
        }
    }
    void flush() {
        if (have_ > 0) out_.push_back(static_cast<unsigned char>(acc_));
        acc_ = 0;
        have_ = 0;
    }

  private:
    std::vector<unsigned char>& out_;
    std::uint32_t acc_ = 0;
    unsigned have_ = 0;
};

// The encoder's table, as a hash of (string's code, next byte) to code,
// and what it knows of the decoder's.
class lzw_encoder {
  public:
    void reset() {
        ++generation_;
        next_ = First_code;
        decoder_next_ = First_code;
        started_ = false;
        pending_ = false;
    }

    // Codes one chunk's bytes into `out`: the table goes on from the last.
    void chunk(const unsigned char* in, std::size_t n, std::vector<unsigned char>& out) {
        bit_writer bits(out);
        std::size_t i = 0;
        unsigned w = in[i++];
        // The decoder adds the string the last chunk ended with and this
        // chunk's first byte as it reads this chunk's first code.
        if (pending_) add(bits, last_, w);
        for (; i < n; ++i) {
            const unsigned c = in[i];
            const unsigned found = find(w, c);
            if (found != 0) {
                w = found;
                continue;
            }
            emit(bits, w);
            add(bits, w, c);
            w = c;
        }
        emit(bits, w);
        bits.flush();
        last_ = w;
        pending_ = true;
    }

  private:
    struct slot {
        std::uint32_t key = 0;
        std::uint16_t code = 0;
        unsigned generation = 0;
    };
    static constexpr std::size_t Slots = 8192;

    static unsigned width(unsigned next) {
        return std::min(12u, static_cast<unsigned>(std::bit_width(next + 1)));
    }
    std::size_t home(std::uint32_t key) const { return (key * 2654435761u >> 19) & (Slots - 1); }

    unsigned find(unsigned w, unsigned c) const {
        const std::uint32_t key = w << 8 | c;
        for (std::size_t h = home(key);; h = (h + 1) & (Slots - 1)) {
            const slot& s = table_[h];
            if (s.generation != generation_) return 0;
            if (s.key == key) return s.code;
        }
    }

    void emit(bit_writer& bits, unsigned code) {
        if (!started_) { // the first code after a clear: the decoder adds nothing for it
            bits.put(code, width(First_code));
            started_ = true;
            return;
        }
        bits.put(code, width(decoder_next_));
        ++decoder_next_;
    }

    // Adds string `w` and byte `c`, or, when the table is full, tells the
    // decoder to start again with a clear code and starts again too.
    void add(bit_writer& bits, unsigned w, unsigned c) {
        if (next_ < Table_size) {
            const std::uint32_t key = w << 8 | c;
            std::size_t h = home(key);
            while (table_[h].generation == generation_)
                h = (h + 1) & (Slots - 1);
            table_[h] = {key, static_cast<std::uint16_t>(next_++), generation_};
            return;
        }
        bits.put(Clear_code, width(decoder_next_));
        reset();
    }

    std::array<slot, Slots> table_{};
    unsigned generation_ = 1;
    unsigned next_ = First_code;
    unsigned decoder_next_ = First_code;
    bool started_ = false;
    bool pending_ = false; // a chunk was coded since the table started
    unsigned last_ = 0;    // the code the last chunk ended with
};

void put_word(std::vector<unsigned char>& out, std::size_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

} // namespace

std::vector<unsigned char> lzw2(std::span<const unsigned char> data) {
    std::vector<unsigned char> out{0, Escape};
    auto encoder = std::make_unique<lzw_encoder>();
    encoder->reset();
    std::array<unsigned char, Chunk> padded;
    std::array<unsigned char, 3 * Chunk> runs;
    std::vector<unsigned char> codes;
    for (std::size_t at = 0; at < data.size(); at += Chunk) {
        const std::size_t n = std::min(Chunk, data.size() - at);
        std::memcpy(padded.data(), data.data() + at, n);
        std::memset(padded.data() + n, 0, Chunk - n);
        std::size_t run_len = run_code(padded.data(), runs.data());
        const unsigned char* body = runs.data();
        if (run_len >= Chunk) { // not shorter: the chunk as it is
            run_len = Chunk;
            body = padded.data();
        }
        codes.clear();
        encoder->chunk(body, run_len, codes);
        if (codes.size() < run_len) {
            put_word(out, run_len | 0x8000);
            put_word(out, codes.size() + 4);
            out.insert(out.end(), codes.begin(), codes.end());
        } else { // LZW gains nothing: stored, and the decoder's table starts again
            encoder->reset();
            put_word(out, run_len);
            out.insert(out.end(), body, body + run_len);
        }
    }
    return out;
}

} // namespace disk::pack
