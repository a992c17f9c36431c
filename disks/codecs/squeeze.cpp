// SPDX-License-Identifier: MIT
// Huffman squeeze: a tree of up to 256 nodes whose leaves are the 256 byte
// values and a stop symbol, codes read low bit first, then a run-length
// step where 0x90 and a count repeat the byte before it (count 0 stands
// for 0x90 itself). A squeezed file puts a magic word, the sum of its
// bytes and the original name in front.
#include <array>
#include <cstring>

#include "disks/codecs/unpack.h"

namespace disk::unpack {

namespace {

constexpr int Stop_symbol = 256;
constexpr int Max_nodes = 257;
constexpr unsigned char Run_mark = 0x90;
constexpr std::size_t Max_name = 300; // a squeezed file's name ends well before this

short signed_word(const unsigned char* p) {
    return static_cast<short>(p[0] | p[1] << 8);
}

// Buffers output for the sink, counting and summing it.
class squeeze_out {
  public:
    squeeze_out(std::size_t limit, const sink_fn& sink) : limit_(limit), sink_(sink) {}
    bool put(unsigned char c, std::size_t times) {
        if (times > limit_ - total_) return false;
        total_ += times;
        sum_ += static_cast<unsigned>(c) * static_cast<unsigned>(times);
        while (times > 0) {
            const std::size_t n = std::min(times, buf_.size() - used_);
            std::memset(buf_.data() + used_, c, n);
            used_ += n;
            times -= n;
            if (used_ == buf_.size() && !flush()) return false;
        }
        return true;
    }
    bool flush() {
        const bool ok = used_ == 0 || sink_(buf_.data(), used_);
        used_ = 0;
        return ok;
    }
    std::uint16_t sum() const { return static_cast<std::uint16_t>(sum_); }

  private:
    std::array<unsigned char, 8192> buf_;
    std::size_t used_ = 0, total_ = 0, limit_;
    unsigned sum_ = 0;
    const sink_fn& sink_;
};

// Decodes the tree and codes from `in` at `pos`.
bool decode(std::span<const unsigned char> in, std::size_t pos, squeeze_out& out) {
    if (pos + 2 > in.size()) return false;
    const int nodes = signed_word(in.data() + pos);
    pos += 2;
    if (nodes < 0 || nodes >= Max_nodes) return false;
    if (pos + 4u * static_cast<unsigned>(nodes) > in.size()) return false;
    std::array<std::array<short, 2>, Max_nodes> tree;
    tree[0] = {-(Stop_symbol + 1), -(Stop_symbol + 1)}; // an empty file's tree
    for (int i = 0; i < nodes; ++i, pos += 4) {
        tree[i] = {signed_word(in.data() + pos), signed_word(in.data() + pos + 2)};
        for (short c : tree[i])
            if (c >= nodes || c < -(Stop_symbol + 1)) return false;
    }
    std::size_t bit = 8 * pos;
    const std::size_t end = 8 * in.size();
    bool after_mark = false;
    int last = 0;
    for (;;) {
        int v = 0;
        do { // every step takes a bit, so a looping tree ends with the input
            if (bit >= end) return false;
            v = tree[v][in[bit / 8] >> (bit % 8) & 1];
            ++bit;
        } while (v >= 0);
        const int sym = -(v + 1);
        if (sym == Stop_symbol) return !after_mark && out.flush();
        if (after_mark) {
            after_mark = false;
            if (sym == 0) {
                last = Run_mark;
                if (!out.put(Run_mark, 1)) return false;
            } else if (sym > 1 && !out.put(static_cast<unsigned char>(last), sym - 1)) {
                return false;
            }
        } else if (sym == Run_mark) {
            after_mark = true;
        } else {
            last = sym;
            if (!out.put(static_cast<unsigned char>(sym), 1)) return false;
        }
    }
}

} // namespace

bool unsqueeze(std::span<const unsigned char> in, std::size_t limit, const sink_fn& sink) {
    squeeze_out out(limit, sink);
    return decode(in, 0, out);
}

bool is_squeezed_file(std::span<const unsigned char> in) {
    return in.size() >= 2 && in[0] == 0x76 && in[1] == 0xFF;
}

bool unsqueeze_file(std::span<const unsigned char> in, std::size_t limit, const sink_fn& sink) {
    if (!is_squeezed_file(in) || in.size() < 5) return false;
    const unsigned sum = in[2] | in[3] << 8;
    std::size_t pos = 4;
    while (pos < in.size() && in[pos] != 0 && pos < 4 + Max_name)
        ++pos;
    if (pos >= in.size() || in[pos] != 0) return false;
    squeeze_out out(limit, sink);
    return decode(in, pos + 1, out) && out.sum() == sum;
}

} // namespace disk::unpack
