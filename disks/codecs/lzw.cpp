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

#include "disks/codecs/unpack.h"

namespace disk::unpack {

namespace {

constexpr std::size_t Chunk = 4096;
constexpr unsigned Clear_code = 0x100;
constexpr unsigned First_code = 0x101;
constexpr unsigned Table_size = 4096;

struct lzw_state {
    std::array<std::uint16_t, Table_size> prefix{};
    std::array<unsigned char, Table_size> suffix{};
    unsigned next = First_code; // the code the next string gets
    unsigned old_code = 0;      // the code read last
    unsigned final_byte = 0;    // the first byte of the string read last
    bool started = false;       // a first code was read since the table was cleared
};

// Reads codes low bit first from the bytes of one chunk.
class code_reader {
  public:
    code_reader(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
    bool next(unsigned width, unsigned& code) {
        if (bit_ + width > 8 * n_) return false;
        unsigned v = 0;
        for (unsigned got = 0; got < width;) {
            const std::size_t byte = bit_ / 8;
            const unsigned shift = bit_ % 8;
            const unsigned take = std::min(8 - shift, width - got);
            v |= ((p_[byte] >> shift) & ((1u << take) - 1)) << got;
            got += take;
            bit_ += take;
        }
        code = v;
        return true;
    }
    std::size_t bytes_used() const { return (bit_ + 7) / 8; }

  private:
    const unsigned char* p_;
    std::size_t n_;
    std::size_t bit_ = 0;
};

unsigned code_width(unsigned next) {
    return std::min(12u, static_cast<unsigned>(std::bit_width(next + 1)));
}

// Decodes codes from `in` until `want` bytes are in `out`. With `keep`
// (LZW/2) the table goes on from the state's last chunk and a clear code
// starts it again. `used` is the input the chunk took.
bool lzw_chunk(lzw_state& s, const unsigned char* in, std::size_t n, unsigned char* out,
               std::size_t want, bool keep, std::size_t& used) {
    code_reader bits(in, n);
    std::array<unsigned char, Table_size> stack;
    std::size_t at = 0;
    if (!keep) s = lzw_state{};
    while (at < want) {
        unsigned code;
        if (!bits.next(code_width(s.next), code)) return false;
        if (!s.started) { // the first code after a clear is a plain byte
            if (code > 0xFF) return false;
            out[at++] = static_cast<unsigned char>(code);
            s.old_code = s.final_byte = code;
            s.started = true;
            continue;
        }
        if (keep && code == Clear_code) {
            s.next = First_code;
            s.started = false;
            continue;
        }
        unsigned ptr = code;
        std::size_t depth = 0;
        if (code >= s.next) { // the string just being defined (KwKwK)
            if (code != s.next) return false;
            stack[depth++] = static_cast<unsigned char>(s.final_byte);
            ptr = s.old_code;
        }
        while (ptr > 0xFF) {
            if (ptr == Clear_code || ptr >= s.next || depth >= stack.size()) return false;
            stack[depth++] = s.suffix[ptr];
            ptr = s.prefix[ptr];
        }
        if (at + 1 + depth > want) return false;
        out[at++] = static_cast<unsigned char>(ptr);
        while (depth > 0)
            out[at++] = stack[--depth];
        s.final_byte = ptr;
        if (s.next >= Table_size) return false; // the packer clears before this
        s.prefix[s.next] = static_cast<std::uint16_t>(s.old_code);
        s.suffix[s.next] = static_cast<unsigned char>(ptr);
        ++s.next;
        s.old_code = code;
    }
    used = bits.bytes_used();
    return true;
}

// Undoes the run-length coding of one chunk: exactly `n` bytes in, 4K out.
bool unrun(const unsigned char* in, std::size_t n, unsigned char escape, unsigned char* out) {
    std::size_t i = 0, at = 0;
    while (at < Chunk) {
        if (i >= n) return false;
        const unsigned char c = in[i++];
        if (c != escape) {
            out[at++] = c;
            continue;
        }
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
    std::array<unsigned char, Chunk> lzw_out, run_out;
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
            std::size_t used = 0;
            const std::size_t avail = two ? std::min(lzw_len, in.size() - pos) : in.size() - pos;
            if (two && lzw_len > in.size() - pos) return false;
            if (!lzw_chunk(s, in.data() + pos, avail, lzw_out.data(), run_len, two, used))
                return false;
            if (two && used != lzw_len) return false;
            pos += used;
            if (run && !unrun(lzw_out.data(), run_len, escape, run_out.data())) return false;
            chunk = run ? run_out.data() : lzw_out.data();
        } else {
            s = lzw_state{}; // a chunk stored without LZW starts the table again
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
