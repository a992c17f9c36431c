// SPDX-License-Identifier: MIT
// ShrinkIt's LZW. The data is cut into 4K chunks, each run-length coded
// (escape byte, byte, count - 1), then LZW coded with 9- to 12-bit codes
// packed low bit first, each chunk's codes starting on a byte. LZW/1
// starts a new table for every chunk and carries a CRC of the padded
// chunks in front; LZW/2 keeps its table across chunks until a clear code
// (or a chunk stored without LZW) and gives each chunk's packed length.
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "disks/codecs/unpack.h"

namespace disk::unpack {

namespace {

constexpr std::size_t Chunk = 4096;
constexpr unsigned Clear_code = 0x100;
constexpr unsigned First_code = 0x101;
constexpr unsigned Table_size = 4096;
constexpr std::size_t Short_string = 16;

// The decoder's table. Every string a code stands for was written out
// whole once, so a code is kept as where its string lies in `history` (the
// output since the table was last started) and how long it is: a string is
// copied out in one piece, and a new one (the string before it and the
// first byte of this one) is the run that starts where the string before
// began, one byte longer.
struct lzw_state {
    std::array<std::uint32_t, Table_size> start{};
    std::array<std::uint32_t, Table_size> length{};
    std::vector<unsigned char> history;
    unsigned next = First_code; // the code the next string gets
    std::size_t old_start = 0;  // where the string read last lies in history
    std::size_t old_length = 0; // and its length
    std::size_t cleared_at = 0; // history before this is no code's (after a clear code)
    bool started = false;       // a first code was read since the table was cleared

    void reset() {
        next = First_code;
        started = false;
        history.clear();
        cleared_at = 0;
    }
    // Drops the history no code points into any more, at a chunk's start.
    void trim() {
        if (cleared_at == 0) return;
        history.erase(history.begin(), history.begin() + static_cast<long>(cleared_at));
        for (unsigned c = First_code; c < next; ++c)
            start[c] -= static_cast<std::uint32_t>(cleared_at);
        old_start -= cleared_at;
        cleared_at = 0;
    }
};

// Reads codes low bit first from the bytes of one chunk, from a 64-bit
// window filled a whole word at a time where eight bytes are left.
class code_reader {
  public:
    code_reader(const unsigned char* p, std::size_t n) : p_(p), end_(p + n), total_(8 * n) {}
    bool next(unsigned width, unsigned& code) {
        if (used_ + width > total_) return false;
        if (have_ < width) refill();
        code = static_cast<unsigned>(window_ & ((1u << width) - 1));
        window_ >>= width;
        have_ -= width;
        used_ += width;
        return true;
    }
    std::size_t bytes_used() const { return (used_ + 7) / 8; }

  private:
    void refill() {
        if constexpr (std::endian::native == std::endian::little) {
            if (end_ - p_ >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p_, 8);
                window_ |= word << have_;
                p_ += (63 - have_) / 8;
                have_ |= 56;
                return;
            }
        }
        while (have_ <= 56 && p_ < end_) {
            window_ |= static_cast<std::uint64_t>(*p_++) << have_;
            have_ += 8;
        }
    }

    const unsigned char* p_;
    const unsigned char* end_;
    std::size_t total_;    // bits in the chunk
    std::size_t used_ = 0; // bits taken
    std::uint64_t window_ = 0;
    unsigned have_ = 0; // bits in the window
};

unsigned code_width(unsigned next) {
    return std::min(12u, static_cast<unsigned>(std::bit_width(next + 1)));
}

// Decodes codes from `in` until `want` more bytes are in the state's
// history (the chunk's output starts at `out_at`). With `keep` (LZW/2)
// the table goes on from the state's last chunk and a clear code starts it
// again. `used` is the input the chunk took.
bool lzw_chunk(lzw_state& s, const unsigned char* in, std::size_t n, std::size_t want, bool keep,
               std::size_t& out_at, std::size_t& used) {
    code_reader bits(in, n);
    if (!keep) s.reset();
    s.trim();
    std::vector<unsigned char>& h = s.history;
    out_at = h.size();
    const std::size_t end = out_at + want;
    h.resize(end + Short_string); // room to copy a short string whole
    unsigned char* const out = h.data();
    std::size_t at = out_at;
    while (at < end) {
        unsigned code;
        if (!bits.next(code_width(s.next), code)) return false;
        if (!s.started) { // the first code after a clear is a plain byte
            if (code > 0xFF) return false;
            s.old_start = at;
            s.old_length = 1;
            out[at++] = static_cast<unsigned char>(code);
            s.started = true;
            continue;
        }
        if (keep && code == Clear_code) {
            s.next = First_code;
            s.started = false;
            s.cleared_at = at;
            continue;
        }
        const std::size_t here = at;
        if (code <= 0xFF) {
            out[at++] = static_cast<unsigned char>(code);
        } else if (code < s.next) {
            const std::size_t len = s.length[code];
            if (code == Clear_code || len > end - here) return false;
            // A fixed size is copied inline; the bytes past the string are
            // written over by the next one, or fall in the room after `end`.
            if (len <= Short_string)
                std::memmove(out + at, out + s.start[code], Short_string);
            else
                std::memcpy(out + at, out + s.start[code], len);
            at += len;
        } else { // the string just being defined (KwKwK): the last one and its first byte
            if (code != s.next || s.old_length + 1 > end - here) return false;
            std::memcpy(out + at, out + s.old_start, s.old_length);
            at += s.old_length;
            out[at++] = out[s.old_start];
        }
        if (s.next >= Table_size) return false; // the packer clears before this
        s.start[s.next] = static_cast<std::uint32_t>(s.old_start);
        s.length[s.next] = static_cast<std::uint32_t>(s.old_length + 1);
        ++s.next;
        s.old_start = here;
        s.old_length = at - here;
    }
    h.resize(end);
    used = bits.bytes_used();
    return true;
}

// Undoes the run-length coding of one chunk: exactly `n` bytes in, 4K out.
// Plain bytes up to the next escape are copied as one run.
bool unrun(const unsigned char* in, std::size_t n, unsigned char escape, unsigned char* out) {
    std::size_t i = 0, at = 0;
    while (at < Chunk) {
        if (i >= n) return false;
        const void* hit = std::memchr(in + i, escape, std::min(n - i, Chunk - at));
        const std::size_t plain =
            hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - (in + i))
                : std::min(n - i, Chunk - at);
        std::memcpy(out + at, in + i, plain);
        i += plain;
        at += plain;
        if (!hit) continue;
        ++i; // the escape
        if (i + 2 > n) return false;
        const unsigned char b = in[i];
        const std::size_t count = in[i + 1] + 1u;
        i += 2;
        if (at + count > Chunk) return false;
        std::memset(out + at, b, count);
        at += count;
    }
    return i == n;
}

} // namespace

bool lzw(std::span<const unsigned char> in, int version, std::size_t size, const sink_fn& sink) {
    const bool two = version == 2;
    std::size_t pos = two ? 2 : 4;
    if (in.size() < pos) return false;
    const unsigned stored_crc = two ? 0 : in[0] | in[1] << 8;
    const unsigned char escape = in[pos - 1];
    std::uint16_t crc = 0;
    lzw_state s;
    std::array<unsigned char, Chunk> run_out;
    std::size_t left = size;
    while (left > 0) {
        const std::size_t write = std::min(left, Chunk);
        std::size_t run_len;
        bool packed;
        std::size_t lzw_len = 0; // LZW/2: the chunk's packed bytes after its header
        if (two) {
            if (pos + 2 > in.size()) return false;
            const unsigned h = in[pos] | in[pos + 1] << 8;
            pos += 2;
            packed = (h & 0x8000) != 0;
            run_len = h & 0x1FFF;
            if (packed) {
                if (pos + 2 > in.size()) return false;
                lzw_len = in[pos] | in[pos + 1] << 8;
                pos += 2;
                if (lzw_len < 4) return false;
                lzw_len -= 4;
            }
        } else {
            if (pos + 3 > in.size()) return false;
            run_len = in[pos] | in[pos + 1] << 8;
            if (in[pos + 2] > 1) return false;
            packed = in[pos + 2] == 1;
            pos += 3;
        }
        if (run_len > Chunk || run_len == 0) return false;
        const bool run = run_len != Chunk;
        const unsigned char* chunk;
        if (packed) {
            std::size_t used = 0, out_at = 0;
            const std::size_t avail = two ? std::min(lzw_len, in.size() - pos) : in.size() - pos;
            if (two && lzw_len > in.size() - pos) return false;
            if (!lzw_chunk(s, in.data() + pos, avail, run_len, two, out_at, used)) return false;
            if (two && used != lzw_len) return false;
            pos += used;
            const unsigned char* lzw_out = s.history.data() + out_at;
            if (run && !unrun(lzw_out, run_len, escape, run_out.data())) return false;
            chunk = run ? run_out.data() : lzw_out;
        } else {
            s.reset(); // a chunk stored without LZW starts the table again
            if (run) {
                if (run_len > in.size() - pos) return false;
                if (!unrun(in.data() + pos, run_len, escape, run_out.data())) return false;
                pos += run_len;
                chunk = run_out.data();
            } else {
                // Stored as it is; the last chunk may hold only what is left.
                const std::size_t take = std::min(Chunk, in.size() - pos);
                if (take < write) return false;
                std::memcpy(run_out.data(), in.data() + pos, take);
                std::memset(run_out.data() + take, 0, Chunk - take);
                pos += write;
                chunk = run_out.data();
            }
        }
        if (!two) crc = crc16(crc, chunk, Chunk); // LZW/1 counts the padding too
        if (!sink(chunk, write)) return false;
        left -= write;
    }
    return two || crc == stored_crc;
}

} // namespace disk::unpack
