// SPDX-License-Identifier: MIT
// A spreadsheet formula as a tree, between the two ways the files store it:
// AppleWorks keeps the tokens as typed (infix, with its parentheses) and
// Lotus 1-2-3 keeps reverse-Polish byte code. Each side is read into this
// tree and written out of it; what one side cannot express makes the
// translation fail, and the converter keeps the formula's value instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sheet {

// The functions the two programs share, and those only AppleWorks has.
enum class fn : unsigned char {
    deg,
    rad,
    pi,
    true_,
    false_,
    not_,
    isblank,
    isna,
    iserror,
    exp,
    ln,
    log,
    cos,
    sin,
    tan,
    acos,
    asin,
    atan2,
    atan,
    mod,
    fv,
    pv,
    pmt,
    term,
    rate,
    round,
    or_,
    and_,
    sum,
    avg,
    choose,
    count,
    error,
    irr,
    if_,
    int_,
    lookup,
    max,
    min,
    na,
    npv,
    sqrt,
    abs,
};

struct function_info {
    fn id;
    const char* name;         // as AppleWorks shows it, for messages and tests
    unsigned char aw_token;   // $C0-$EA
    unsigned char lotus_code; // 0 when 1-2-3 release 2 has no such function
    signed char args;         // fixed count, or -1 for a list
    bool aw30;                // needs AppleWorks 3.0
};

// Null when `token` is not an AppleWorks function token.
const function_info* function_by_token(unsigned char token);
const function_info& function_of(fn id);

enum class op : unsigned char { add, sub, mul, div, pow, eq, ne, lt, gt, le, ge, neg, plus };
constexpr bool is_unary(op o) {
    return o == op::neg || o == op::plus;
}

// A cell reference: an offset from the formula's own cell, or (Lotus only)
// an absolute column or row.
struct cell_ref {
    int col = 0, row = 0;
    bool col_abs = false, row_abs = false;
};

enum class node_kind : unsigned char { number, text, cell, range, unary, binary, call };

constexpr std::uint16_t No_node = 0xFFFF;

struct node {
    node_kind kind = node_kind::number;
    op oper = op::add;
    fn func = fn::sum;
    bool grouped = false; // written in parentheses
    double number = 0;
    std::uint16_t text_at = 0, text_len = 0;
    cell_ref a, b;                 // cell: a; range: a to b
    std::uint16_t first = No_node; // operands or arguments, in order
    std::uint16_t next = No_node;  // the next operand of the parent
    std::uint16_t count = 0;       // how many operands
};

// A formula of bounded size: the longest either file can hold fits.
class formula {
  public:
    static constexpr std::size_t Max_nodes = 1024;
    static constexpr std::size_t Max_text = 4096;

    void clear() {
        used_ = 0;
        text_used_ = 0;
        root = No_node;
    }
    // The index of a new node, or No_node when the formula is full.
    // Inline: a formula's reader adds a node for every code.
    std::uint16_t add(const node& n) {
        if (used_ == Max_nodes) return No_node;
        nodes_[used_] = n;
        return static_cast<std::uint16_t>(used_++);
    }
    // Keeps `bytes` for a text node; false when there is no room.
    bool add_text(node& n, std::string_view bytes);
    node& operator[](std::uint16_t i) { return nodes_[i]; }
    const node& operator[](std::uint16_t i) const { return nodes_[i]; }
    std::string_view text(const node& n) const { return {text_.data() + n.text_at, n.text_len}; }
    std::size_t size() const { return used_; }

    std::uint16_t root = No_node;

  private:
    std::array<node, Max_nodes> nodes_{};
    std::array<char, Max_text> text_{};
    std::size_t used_ = 0, text_used_ = 0;
};

// Why a translation failed: the input is not a formula at all, or it is
// one the other program cannot express.
enum class translation { ok, malformed, inexpressible, too_long };

// AppleWorks tokens (from the byte after the value or text result to the
// end of the cell entry) to the tree. AppleWorks works a formula out from
// left to right, parentheses first, so a+b*c is (a+b)*c.
translation read_appleworks(std::string_view tokens, formula& f);

// The tree as AppleWorks tokens, at most `room` bytes, for the cell at
// (col, row) (Lotus absolute references become offsets from it). Sets
// `needs_30` when the tokens use what AppleWorks 3.0 brought.
translation write_appleworks(const formula& f, int col, int row, std::size_t room,
                             unsigned char* out, std::size_t& length, bool& needs_30);

// Lotus byte code (up to and including the return code) of the formula in
// the cell at (col, row), from 0, to the tree.
translation read_lotus(std::string_view code, int col, int row, formula& f);

// The tree as Lotus 1-2-3 release 2 byte code, ended by the return code.
translation write_lotus(const formula& f, std::size_t room, unsigned char* out,
                        std::size_t& length);

} // namespace sheet
