// SPDX-License-Identifier: MIT
// The AppleWorks side of the formula tree: tokens as typed, worked out from
// left to right.
#include <cstring>

#include "formats/appleworks/asp_format.h"
#include "model/sheet_formula.h"
#include "support/le_bytes.h"

namespace sheet {

namespace {

// Turns AppleWorks formula tokens into a formula's node tree and back again. Reading goes through
// token_parser, where expression() and operand() call each other and nodes are tied by index,
// through first and next; writing goes through token_writer, where grouped() and emit() walk the
// same links and put bytes into a buffer of fixed room. Both directions share the operator table
// and the function table. Each class keeps the first fault it meets and returns it from run(), so
// an object serves for one formula.
struct op_token {
    op oper;
    unsigned char token;
};
constexpr std::array<op_token, 13> Operators{{
    {op::add, asp::Tok_add},
    {op::sub, asp::Tok_sub},
    {op::mul, asp::Tok_mul},
    {op::div, asp::Tok_div},
    {op::pow, asp::Tok_pow},
    {op::eq, asp::Tok_eq},
    {op::ne, asp::Tok_ne},
    {op::lt, asp::Tok_lt},
    {op::gt, asp::Tok_gt},
    {op::le, asp::Tok_le},
    {op::ge, asp::Tok_ge},
    {op::neg, asp::Tok_neg},
    {op::plus, asp::Tok_plus},
}};

// Unary rows are passed over, so a sign token found only there ends an expression instead of
// joining two operands. The output is set only when the result is true.
bool BinaryOperator(unsigned char token, op& o) {
    for (const op_token& t : Operators)
        if (t.token == token && !is_unary(t.oper)) {
            o = t.oper;
            return true;
        }
    return false;
}

unsigned char TokenOf(op o) {
    for (const op_token& t : Operators)
        if (t.oper == o) return t.token;
    return 0;
}

// Reads tokens into the tree by recursive descent: an expression is an
// operand and any number of (operator, operand) pairs, taken in order.
class token_parser {
  public:
    // The token bytes are pointed at, not copied, so they must outlive the parser.
    token_parser(std::string_view tokens, formula& f)
        : p_(reinterpret_cast<const unsigned char*>(tokens.data())), n_(tokens.size()), f_(f) {}

    translation run() {
        f_.clear();
        std::uint16_t root = expression(0);
        if (fault_ != translation::ok) return fault_;
        // expression() stops quietly at the first token that is no binary operator, so a stray
        // closing parenthesis or comma at the top level is caught here. The root is set only once
        // the whole input has been used.
        if (at_ != n_) return translation::malformed;
        f_.root = root;
        return translation::ok;
    }

  private:
    static constexpr int Max_depth = 64;

    std::uint16_t fail(translation t) {
        // The first fault wins; callers further up that fail while unwinding cannot hide the
        // cause.
        if (fault_ == translation::ok) fault_ = t;
        return No_node;
    }
    std::uint16_t add(const node& n) {
        std::uint16_t i = f_.add(n);
        return i == No_node ? fail(translation::too_long) : i;
    }
    bool more() const { return at_ < n_; }
    unsigned char peek() const { return p_[at_]; }

    std::uint16_t expression(int depth) {
        if (depth > Max_depth) return fail(translation::too_long);
        // With no regard to precedence, the tree leans left: 1+2*3 first makes the sum of 1 and 2,
        // which then becomes the left operand of the product, giving 9.
        std::uint16_t left = operand(depth);
        op o;
        while (fault_ == translation::ok && more() && BinaryOperator(peek(), o)) {
            ++at_;
            std::uint16_t right = operand(depth);
            if (fault_ != translation::ok) break;
            node n;
            n.kind = node_kind::binary;
            n.oper = o;
            n.first = left;
            n.count = 2;
            // The right operand hangs on the left one's next link, and the parent records only the
            // left. The fault check above keeps No_node from being used as an index.
            f_[left].next = right;
            left = add(n);
        }
        return left;
    }

    bool cell(cell_ref& r) {
        // Three bytes follow the reference token: a signed column offset, then a signed 16-bit row
        // offset, low byte first. Nothing is consumed when they do not fit.
        if (at_ + 3 > n_) return false;
        r.col = static_cast<signed char>(p_[at_]);
        r.row = le::signed_word(p_ + at_ + 1);
        at_ += 3;
        return true;
    }

    std::uint16_t operand(int depth) {
        if (depth > Max_depth) return fail(translation::too_long);
        if (!more()) return fail(translation::malformed);
        unsigned char t = p_[at_++];
        node n;
        switch (t) {
        case asp::Tok_neg:
        case asp::Tok_plus: {
            // A sign takes a single operand, not an expression, so -2+3 is read as (-2)+3. The
            // depth grows here too, which bounds a long run of signs.
            std::uint16_t inner = operand(depth + 1);
            if (fault_ != translation::ok) return No_node;
            n.kind = node_kind::unary;
            n.oper = t == asp::Tok_neg ? op::neg : op::plus;
            n.first = inner;
            n.count = 1;
            return add(n);
        }
        case asp::Tok_open: {
            std::uint16_t inner = expression(depth + 1);
            if (fault_ != translation::ok) return No_node;
            if (!more() || p_[at_++] != asp::Tok_close) return fail(translation::malformed);
            // Parentheses get no node of their own; the flag on the inner node lets the writer put
            // them back even where the order of working does not need them.
            f_[inner].grouped = true;
            return inner;
        }
        case asp::Tok_number:
            if (at_ + 8 > n_) return fail(translation::malformed);
            n.kind = node_kind::number;
            n.number = le::number(p_ + at_);
            at_ += 8;
            return add(n);
        case asp::Tok_text: {
            if (!more()) return fail(translation::malformed);
            // A length byte comes before the text, and the check that follows keeps a length
            // running past the tokens from being read.
            std::size_t len = p_[at_++];
            if (at_ + len > n_) return fail(translation::malformed);
            n.kind = node_kind::text;
            if (!f_.add_text(n, {reinterpret_cast<const char*>(p_ + at_), len}))
                return fail(translation::too_long);
            at_ += len;
            return add(n);
        }
        case asp::Tok_ref:
            if (!cell(n.a)) return fail(translation::malformed);
            n.kind = node_kind::cell;
            // A range is two whole references with the range token between them, 9 bytes in all;
            // without that token the first reference stands as a single cell.
            if (more() && peek() == asp::Tok_range) {
                ++at_;
                if (!more() || p_[at_++] != asp::Tok_ref || !cell(n.b))
                    return fail(translation::malformed);
                n.kind = node_kind::range;
            }
            return add(n);
        default:
            break;
        }
        const function_info* info = function_by_token(t);
        if (!info) return fail(translation::malformed);
        n.kind = node_kind::call;
        n.func = info->id;
        if (info->args == 0) {
            // These two functions are followed by filler bytes, which are skipped so that the next
            // token is read from the right place.
            if (info->id == fn::error || info->id == fn::na) {
                if (at_ + asp::Filler_after_error > n_) return fail(translation::malformed);
                at_ += asp::Filler_after_error;
            }
            return add(n);
        }
        if (!more() || p_[at_++] != asp::Tok_open) return fail(translation::malformed);
        // Arguments form a chain: the call's first names the first one, and each one's next names
        // the one after. For three arguments, count ends at 3 and the last is left without a link
        // from here.
        std::uint16_t last = No_node;
        for (;;) {
            std::uint16_t arg = expression(depth + 1);
            if (fault_ != translation::ok) return No_node;
            if (last == No_node)
                n.first = arg;
            else
                f_[last].next = arg;
            last = arg;
            ++n.count;
            if (!more()) return fail(translation::malformed);
            unsigned char sep = p_[at_++];
            if (sep == asp::Tok_close) break;
            if (sep != asp::Tok_comma) return fail(translation::malformed);
        }
        return add(n);
    }

    const unsigned char* p_;
    std::size_t n_, at_ = 0;
    formula& f_;
    translation fault_ = translation::ok;
};

// Standard precedence, used only to add parentheses that make the left to
// right reading agree with the usual one as well.
int Precedence(op o) {
    // A larger number binds tighter. Only the order of the numbers matters, as emit() compares a
    // left operand with its parent.
    switch (o) {
    case op::pow:
        return 3;
    case op::mul:
    case op::div:
        return 2;
    case op::add:
    case op::sub:
        return 1;
    default:
        return 0; // comparisons
    }
}

class token_writer {
  public:
    token_writer(const formula& f, int col, int row, std::size_t room, unsigned char* out)
        : f_(f), col_(col), row_(row), room_(room), out_(out) {}

    translation run(std::size_t& length, bool& needs_30) {
        // An empty formula is refused before either output is set. After any later fault both are
        // set, but describe only the part that was written.
        if (f_.root == No_node) return translation::malformed;
        grouped(f_.root, f_[f_.root].grouped, 0);
        length = used_;
        needs_30 = needs_30_;
        return fault_;
    }

  private:
    void put(unsigned char b) {
        // A full buffer records the fault and drops the byte, so nothing is stored past the room
        // given.
        if (used_ == room_) {
            if (fault_ == translation::ok) fault_ = translation::too_long;
            return;
        }
        out_[used_++] = b;
    }
    // Several bytes at once where they fit, else one by one as put() takes them.
    void put(const unsigned char* bytes, std::size_t n) {
        // used_ never passes room_, so the subtraction cannot wrap below zero.
        if (room_ - used_ >= n) {
            std::memcpy(out_ + used_, bytes, n);
            used_ += n;
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            put(bytes[i]);
    }
    void fail(translation t) {
        if (fault_ == translation::ok) fault_ = t;
    }
    bool ref(const cell_ref& r) {
        // Tokens hold offsets from the formula's own cell, so absolute parts are made relative
        // first: from column 3, absolute column 5 becomes 2, and from row 10, absolute row 9
        // becomes -1, stored as FF FF.
        int col = r.col_abs ? r.col - col_ : r.col;
        int row = r.row_abs ? r.row - row_ : r.row;
        if (col < -128 || col > 127 || row < -32768 || row > 32767) return false;
        // A cell AppleWorks has not (beyond DW or row 999) cannot be named.
        int to_col = col_ + col, to_row = row_ + row;
        // The offset may fit its bytes and still lead off the sheet, so the cell it reaches is
        // checked as well. A refusal writes nothing, and the caller turns it into a fault.
        if (to_col < 0 || to_col >= static_cast<int>(asp::Columns) || to_row < 0 ||
            to_row >= static_cast<int>(asp::Max_row))
            return false;
        const unsigned char b[4] = {asp::Tok_ref, static_cast<unsigned char>(col & 0xFF),
                                    static_cast<unsigned char>(row & 0xFF),
                                    static_cast<unsigned char>(row >> 8 & 0xFF)};
        put(b, sizeof b);
        return true;
    }
    void grouped(std::uint16_t i, bool paren, int depth) {
        if (paren) put(asp::Tok_open);
        emit(i, depth + 1);
        if (paren) put(asp::Tok_close);
    }

    void emit(std::uint16_t i, int depth) {
        if (fault_ != translation::ok) return;
        // Every level of the tree counts, including the left-leaning ones a chain of operators
        // makes without parentheses.
        if (depth > 200) return fail(translation::too_long);
        const node& n = f_[i];
        switch (n.kind) {
        case node_kind::number: {
            unsigned char b[9] = {asp::Tok_number};
            le::put_number(b + 1, n.number);
            put(b, sizeof b);
            return;
        }
        case node_kind::text: {
            std::string_view s = f_.text(n);
            // The length has to fit in its single byte.
            if (s.size() > 255) return fail(translation::too_long);
            needs_30_ = true;
            put(asp::Tok_text);
            put(static_cast<unsigned char>(s.size()));
            for (char c : s)
                put(static_cast<unsigned char>(c));
            return;
        }
        case node_kind::cell:
            if (!ref(n.a)) fail(translation::inexpressible);
            return;
        case node_kind::range:
            if (!ref(n.a)) return fail(translation::inexpressible);
            put(asp::Tok_range);
            if (!ref(n.b)) fail(translation::inexpressible);
            return;
        case node_kind::unary: {
            put(TokenOf(n.oper));
            const node& inner = f_[n.first];
            // A sign reads back with one operand only, so a binary operand needs parentheses:
            // without them -(2+3) would return as (-2)+3.
            grouped(n.first, inner.kind == node_kind::binary || inner.grouped, depth);
            return;
        }
        case node_kind::binary: {
            std::uint16_t l = n.first, r = f_[l].next;
            const node& left = f_[l];
            const node& right = f_[r];
            // The left operand is worked out first in any case, so parentheses are added just
            // where usual precedence would differ: the sum in (1+2)*3 has 1 against 2 and gets
            // them, while 1*2+3 stays bare.
            bool paren_left = left.grouped || (left.kind == node_kind::binary &&
                                               Precedence(left.oper) < Precedence(n.oper));
            grouped(l, paren_left, depth);
            put(TokenOf(n.oper));
            // A binary right operand needs its parentheses whatever its precedence: 1-(2-3) is 2,
            // but 1-2-3 read from the left is -4.
            grouped(r, right.kind == node_kind::binary || right.grouped, depth);
            return;
        }
        case node_kind::call:
            break;
        }
        const function_info& info = function_of(n.func);
        // Once set, the flag stays set, so one such function anywhere marks the whole formula.
        needs_30_ = needs_30_ || info.aw30;
        put(info.aw_token);
        if (info.args == 0) {
            // A function without arguments is written without parentheses, as operand() expects,
            // so a node that carries arguments has no form here.
            if (n.count != 0) return fail(translation::inexpressible);
            if (n.func == fn::error || n.func == fn::na)
                for (std::size_t k = 0; k < asp::Filler_after_error; ++k)
                    put(0);
            return;
        }
        // The opposite case: the parser wants at least one expression between the parentheses.
        if (n.count == 0) return fail(translation::inexpressible);
        put(asp::Tok_open);
        std::uint16_t a = n.first;
        // The count ends the walk, not the link, so the last argument's next is never used as an
        // index to a node.
        for (std::uint16_t k = 0; k < n.count; ++k, a = f_[a].next) {
            if (k) put(asp::Tok_comma);
            grouped(a, f_[a].grouped, depth);
        }
        put(asp::Tok_close);
    }

    const formula& f_;
    int col_, row_;
    std::size_t room_;
    unsigned char* out_;
    std::size_t used_ = 0;
    bool needs_30_ = false;
    translation fault_ = translation::ok;
};

} // namespace

const function_info* function_by_token(unsigned char token) {
    // The range check comes first because the token's distance from the first function token
    // becomes the table index.
    if (token < asp::Tok_first_function || token > asp::Tok_last_function) return nullptr;
    const function_info& info = function_of(static_cast<fn>(token - asp::Tok_first_function));
    // The entry must name the same token, or the token counts as unknown.
    return info.aw_token == token ? &info : nullptr;
}

translation read_appleworks(std::string_view tokens, formula& f) {
    return token_parser(tokens, f).run();
}

translation write_appleworks(const formula& f, int col, int row, std::size_t room,
                             unsigned char* out, std::size_t& length, bool& needs_30) {
    return token_writer(f, col, row, room, out).run(length, needs_30);
}

} // namespace sheet
