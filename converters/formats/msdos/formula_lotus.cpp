// SPDX-License-Identifier: MIT
// The Lotus side of the formula tree: release 2 reverse-Polish byte code.
#include <array>

#include "formats/msdos/wk1_format.h"
#include "model/sheet_formula.h"
#include "support/le_bytes.h"

namespace sheet {

namespace {

struct op_code {
    op oper;
    unsigned char code;
};
constexpr std::array<op_code, 13> Operators{{
    {op::neg, wk1::Op_neg},
    {op::plus, wk1::Op_plus},
    {op::add, wk1::Op_add},
    {op::sub, wk1::Op_sub},
    {op::mul, wk1::Op_mul},
    {op::div, wk1::Op_div},
    {op::pow, wk1::Op_pow},
    {op::eq, wk1::Op_eq},
    {op::ne, wk1::Op_ne},
    {op::le, wk1::Op_le},
    {op::ge, wk1::Op_ge},
    {op::lt, wk1::Op_lt},
    {op::gt, wk1::Op_gt},
}};

// 1-2-3 shows a formula from its code with the usual precedence, and puts
// parentheses only where the code has a parenthesis mark; so the writer
// marks every operand that the usual precedence would otherwise regroup.
int Precedence(const node& n) {
    if (n.kind == node_kind::unary) return 6;
    if (n.kind == node_kind::call && n.func == fn::isblank) return 3; // a comparison
    if (n.kind == node_kind::call && (n.func == fn::and_ || n.func == fn::or_)) return 1;
    if (n.kind != node_kind::binary) return 9;
    switch (n.oper) {
    case op::pow:
        return 7;
    case op::mul:
    case op::div:
        return 5;
    case op::add:
    case op::sub:
        return 4;
    default:
        return 3; // comparisons
    }
}

bool IsListFunction(unsigned char code) {
    return code == 0x30 || (code >= 0x50 && code <= 0x54);
}

// The shared function whose Lotus code this is (not @Lookup, which has a
// reading of its own).
const function_info* FunctionByCode(unsigned char code) {
    for (int i = 0;; ++i) {
        const function_info* info = function_by_token(static_cast<unsigned char>(0xC0 + i));
        if (!info) return nullptr;
        if (info->lotus_code == code && info->id != fn::lookup && info->id != fn::not_ &&
            info->id != fn::and_ && info->id != fn::or_)
            return info;
    }
}

// A reference word. Files store a relative offset in two forms: sign-extended
// in bits 0 to 13, or in the low byte for a column and the low 13 bits for a
// row with bit 14 clear ($80FE is two columns left). Adding the offset to the
// formula's own column modulo 256, and to its row modulo 8192, reads both.
int ReadRefPart(unsigned w, int own, unsigned size, bool& abs) {
    abs = !(w & wk1::Ref_relative);
    if (abs) return static_cast<int>(w & wk1::Ref_bits);
    unsigned target = (static_cast<unsigned>(own) + (w & (size - 1))) & (size - 1);
    return static_cast<int>(target) - own;
}

cell_ref ReadRef(const unsigned char* p, int col, int row) {
    cell_ref r;
    r.col = ReadRefPart(le::word(p), col, wk1::Columns, r.col_abs);
    r.row = ReadRefPart(le::word(p + 2), row, wk1::Rows, r.row_abs);
    return r;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

// A mark for each node of a formula, for the few formulas that need any: a
// word of marks is cleared only when a mark in it is first set, so a
// formula without marks costs nothing (clearing all of them, 128 bytes,
// cost more than reading the usual formula).
class node_marks {
  public:
    void set(std::uint16_t i) { word(i) |= bit(i); }
    void reset(std::uint16_t i) { word(i) &= ~bit(i); }
    bool test(std::uint16_t i) const {
        return (cleared_ >> (i / 64) & 1) != 0 && (words_[i / 64] & bit(i)) != 0;
    }

  private:
    static std::uint64_t bit(std::uint16_t i) { return std::uint64_t{1} << (i % 64); }
    std::uint64_t& word(std::uint16_t i) {
        unsigned w = i / 64u;
        if (!(cleared_ >> w & 1)) {
            words_[w] = 0;
            cleared_ |= std::uint32_t{1} << w;
        }
        return words_[w];
    }

    std::array<std::uint64_t, formula::Max_nodes / 64> words_; // each set before read
    std::uint32_t cleared_ = 0;                                // which words are
};
static_assert(formula::Max_nodes / 64 <= 32, "a bit of cleared_ for each word");

class code_parser {
  public:
    code_parser(std::string_view code, int col, int row, formula& f)
        : p_(reinterpret_cast<const unsigned char*>(code.data())), n_(code.size()), f_(f),
          col_(col), row_(row) {}

    translation run() {
        f_.clear();
        while (at_ < n_) {
            unsigned char c = p_[at_++];
            if (c == wk1::Op_return) {
                if (depth_ != 1) return translation::malformed;
                if (probes_ != 0) return translation::inexpressible;
                f_.root = stack_[0];
                return translation::ok;
            }
            if (translation t = step(c); t != translation::ok) return t;
        }
        return translation::malformed; // no return code
    }

  private:
    translation push(const node& n) {
        if (depth_ == stack_.size()) return translation::too_long;
        std::uint16_t i = f_.add(n);
        if (i == No_node) return translation::too_long;
        stack_[depth_++] = i;
        return translation::ok;
    }
    // Makes a node of the top `count` entries, in order.
    translation combine(node n, std::size_t count) {
        if (depth_ < count) return translation::malformed;
        depth_ -= count;
        n.count = static_cast<std::uint16_t>(count);
        for (std::size_t k = 0; k < count; ++k) {
            std::uint16_t i = stack_[depth_ + k];
            if (k == 0)
                n.first = i;
            else
                f_[stack_[depth_ + k - 1]].next = i;
        }
        if (count) f_[stack_[depth_ + count - 1]].next = No_node;
        return push(n);
    }
    bool take(std::size_t bytes) {
        if (at_ + bytes > n_) return false;
        at_ += bytes;
        return true;
    }

    translation step(unsigned char c) {
        node n;
        const unsigned char* here = p_ + at_;
        switch (c) {
        case wk1::Op_number:
            if (!take(8)) return translation::malformed;
            n.number = le::number(here);
            return push(n);
        case wk1::Op_integer:
            if (!take(2)) return translation::malformed;
            n.number = le::signed_word(here);
            return push(n);
        case wk1::Op_string: {
            std::size_t len = 0;
            while (at_ + len < n_ && p_[at_ + len] != 0)
                ++len;
            if (at_ + len == n_) return translation::malformed;
            n.kind = node_kind::text;
            if (!f_.add_text(n, {reinterpret_cast<const char*>(here), len}))
                return translation::too_long;
            at_ += len + 1;
            return push(n);
        }
        case wk1::Op_cell:
            if (!take(4)) return translation::malformed;
            n.kind = node_kind::cell;
            n.a = ReadRef(here, col_, row_);
            return push(n);
        case wk1::Op_range:
            if (!take(8)) return translation::malformed;
            n.kind = node_kind::range;
            n.a = ReadRef(here, col_, row_);
            n.b = ReadRef(here + 4, col_, row_);
            return push(n);
        case wk1::Op_paren: {
            if (depth_ == 0) return translation::malformed;
            // AppleWorks needs no parentheses around @IsBlank, which 1-2-3
            // writes as a comparison.
            node& top = f_[stack_[depth_ - 1]];
            if (!(top.kind == node_kind::call && top.func == fn::isblank)) top.grouped = true;
            return translation::ok;
        }
        case wk1::Fn_cell:
            return cell_type();
        case wk1::Op_and:
        case wk1::Op_or:
            n.kind = node_kind::call;
            n.func = c == wk1::Op_and ? fn::and_ : fn::or_;
            return combine(n, 2);
        case wk1::Op_not:
            n.kind = node_kind::call;
            n.func = fn::not_;
            return combine(n, 1);
        case wk1::Fn_vlookup:
        case wk1::Fn_hlookup:
            return lookup(c == wk1::Fn_vlookup);
        default:
            break;
        }
        if (c == wk1::Op_eq && depth_ >= 2)
            if (blank_test()) return translation::ok;
        for (const op_code& o : Operators)
            if (o.code == c) {
                n.kind = is_unary(o.oper) ? node_kind::unary : node_kind::binary;
                n.oper = o.oper;
                return combine(n, is_unary(o.oper) ? 1 : 2);
            }
        const function_info* info = FunctionByCode(c);
        if (!info) return translation::inexpressible;
        n.kind = node_kind::call;
        n.func = info->id;
        std::size_t count = static_cast<std::size_t>(info->args);
        if (IsListFunction(c)) {
            if (!take(1)) return translation::malformed;
            count = p_[at_ - 1];
        }
        if (info->id == fn::choose && count >= 2 && depth_ >= count)
            if (translation t = count_from_one(depth_ - count); t != translation::ok) return t;
        return combine(n, count);
    }

    // 1-2-3's @CHOOSE counts from 0, AppleWorks' from 1: the index gets 1
    // added, or loses the "-1" a translation from AppleWorks put there.
    translation count_from_one(std::size_t at) {
        node& index = f_[stack_[at]];
        if (index.kind == node_kind::binary && index.oper == op::sub) {
            const node& one = f_[f_[index.first].next];
            if (one.kind == node_kind::number && one.number == 1) {
                stack_[at] = index.first;
                f_[stack_[at]].next = No_node;
                return translation::ok;
            }
        }
        node one;
        one.number = 1;
        std::uint16_t o = f_.add(one);
        if (o == No_node) return translation::too_long;
        node sum;
        sum.kind = node_kind::binary;
        sum.oper = op::add;
        sum.first = stack_[at];
        sum.count = 2;
        f_[stack_[at]].next = o;
        std::uint16_t s = f_.add(sum);
        if (s == No_node) return translation::too_long;
        stack_[at] = s;
        return translation::ok;
    }

    // @CELL("type",X) is taken only as half of @CELL("type",X)="b", which is
    // AppleWorks' @IsBlank(X): it becomes an @IsBlank node at once, and the
    // comparison with "b" that must follow completes it.
    translation cell_type() {
        if (depth_ < 2) return translation::malformed;
        const node& what = f_[stack_[depth_ - 2]];
        const node& where = f_[stack_[depth_ - 1]];
        if (what.kind != node_kind::text || !SameText(f_.text(what), "type") ||
            where.kind != node_kind::cell)
            return translation::inexpressible;
        std::uint16_t cell = stack_[depth_ - 1];
        depth_ -= 2;
        node n;
        n.kind = node_kind::call;
        n.func = fn::isblank;
        n.first = cell;
        n.count = 1;
        f_[cell].next = No_node;
        if (translation t = push(n); t != translation::ok) return t;
        open_probe_.set(stack_[depth_ - 1]);
        ++probes_;
        return translation::ok;
    }
    // Completes an @IsBlank begun by cell_type(): the two operands on the
    // stack are it and "b", in either order; false when they are not.
    bool blank_test() {
        std::uint16_t a = stack_[depth_ - 2], b = stack_[depth_ - 1];
        auto is_probe = [&](std::uint16_t i) { return open_probe_.test(i); };
        auto is_b = [&](std::uint16_t i) {
            const node& n = f_[i];
            return n.kind == node_kind::text && SameText(f_.text(n), "b");
        };
        std::uint16_t probe = is_probe(a) && is_b(b) ? a : is_probe(b) && is_b(a) ? b : No_node;
        if (probe == No_node) return false;
        open_probe_.reset(probe);
        --probes_;
        depth_ -= 2;
        stack_[depth_++] = probe;
        return true;
    }

    // @VLOOKUP(x, range, 1) over two columns is AppleWorks' @Lookup(x, first
    // column), and @HLOOKUP(x, range, 1) over two rows the same across.
    translation lookup(bool vertical) {
        if (depth_ < 3) return translation::malformed;
        node& offset = f_[stack_[depth_ - 1]];
        node& range = f_[stack_[depth_ - 2]];
        if (offset.kind != node_kind::number || offset.number != 1 ||
            range.kind != node_kind::range)
            return translation::inexpressible;
        cell_ref& a = range.a;
        cell_ref& b = range.b;
        if (a.col_abs != b.col_abs || a.row_abs != b.row_abs) return translation::inexpressible;
        if (vertical ? b.col != a.col + 1 : b.row != a.row + 1) return translation::inexpressible;
        (vertical ? b.col : b.row) -= 1;
        --depth_; // the offset
        node n;
        n.kind = node_kind::call;
        n.func = fn::lookup;
        return combine(n, 2);
    }

    const unsigned char* p_;
    std::size_t n_, at_ = 0;
    formula& f_;
    std::array<std::uint16_t, 256> stack_; // the first depth_ of them, set before read
    std::size_t depth_ = 0;
    int col_, row_; // the formula's own cell
    // @CELL("type",X) nodes still waiting for their ="b".
    node_marks open_probe_;
    std::size_t probes_ = 0;
};

class code_writer {
  public:
    code_writer(const formula& f, std::size_t room, unsigned char* out)
        : f_(f), room_(room), out_(out) {}

    translation run(std::size_t& length) {
        if (f_.root == No_node) return translation::malformed;
        emit(f_.root, 0);
        put(wk1::Op_return);
        length = used_;
        return fault_;
    }

  private:
    void put(unsigned char b) {
        if (used_ == room_) return fail(translation::too_long);
        out_[used_++] = b;
    }
    void put_word(unsigned w) {
        put(static_cast<unsigned char>(w & 0xFF));
        put(static_cast<unsigned char>(w >> 8 & 0xFF));
    }
    void put_number(double d) {
        put(wk1::Op_number);
        unsigned char b[8];
        le::put_number(b, d);
        for (unsigned char c : b)
            put(c);
    }
    void put_string(std::string_view s) {
        put(wk1::Op_string);
        for (char c : s)
            put(static_cast<unsigned char>(c));
        put(0);
    }
    void fail(translation t) {
        if (fault_ == translation::ok) fault_ = t;
    }
    void ref_part(int v, bool abs, int limit) {
        if (abs) {
            if (v < 0 || v >= limit) return fail(translation::inexpressible);
            return put_word(static_cast<unsigned>(v));
        }
        if (v < -0x2000 || v >= 0x2000) return fail(translation::inexpressible);
        put_word(wk1::Ref_relative | (static_cast<unsigned>(v) & wk1::Ref_bits));
    }
    void ref(const cell_ref& r) {
        ref_part(r.col, r.col_abs, wk1::Columns);
        ref_part(r.row, r.row_abs, wk1::Rows);
    }

    void args(const node& n, int depth) {
        std::uint16_t a = n.first;
        for (std::uint16_t k = 0; k < n.count; ++k, a = f_[a].next)
            emit(a, depth + 1);
    }

    // An operand of an operator, in parentheses where precedence asks.
    void operand(std::uint16_t i, int parent, bool right, int depth) {
        int own = Precedence(f_[i]);
        emit(i, depth + 1, own < parent || (right && own == parent));
    }

    void emit(std::uint16_t i, int depth, bool paren = false) {
        if (fault_ != translation::ok) return;
        if (depth > 200) return fail(translation::too_long);
        const node& n = f_[i];
        switch (n.kind) {
        case node_kind::number:
            put_number(n.number);
            break;
        case node_kind::text: {
            std::string_view s = f_.text(n);
            if (s.find('\0') != std::string_view::npos) return fail(translation::inexpressible);
            put_string(s);
            break;
        }
        case node_kind::cell:
            put(wk1::Op_cell);
            ref(n.a);
            break;
        case node_kind::range:
            put(wk1::Op_range);
            ref(n.a);
            ref(n.b);
            break;
        case node_kind::unary:
        case node_kind::binary:
            operand(n.first, Precedence(n), false, depth);
            if (n.kind == node_kind::binary) operand(f_[n.first].next, Precedence(n), true, depth);
            for (const op_code& o : Operators)
                if (o.oper == n.oper) put(o.code);
            break;
        case node_kind::call:
            call(n, depth);
            break;
        }
        if (n.grouped || paren) put(wk1::Op_paren);
    }

    void call(const node& n, int depth) {
        const function_info& info = function_of(n.func);
        if (n.func == fn::and_ || n.func == fn::or_) {
            // A list of conditions becomes a chain of the operator; one
            // condition alone is tested against true.
            if (n.count == 0) return fail(translation::inexpressible);
            std::uint16_t a = n.first;
            operand(a, 1, false, depth);
            if (n.count == 1) {
                put_number(1);
                put(info.lotus_code);
            }
            for (std::uint16_t k = 1; k < n.count; ++k) {
                a = f_[a].next;
                operand(a, 1, true, depth);
                put(info.lotus_code);
            }
            return;
        }
        if (n.func == fn::lookup) return lookup(n, depth);
        if (n.func == fn::isblank) return blank_test(n);
        if (n.func == fn::choose && n.count >= 2) {
            // AppleWorks counts the list from 1, 1-2-3 from 0.
            operand(n.first, 4, false, depth);
            put_number(1);
            put(wk1::Op_sub);
            for (std::uint16_t k = 1, a = f_[n.first].next; k < n.count; ++k, a = f_[a].next)
                emit(a, depth + 1);
            put(info.lotus_code);
            put(static_cast<unsigned char>(n.count));
            return;
        }
        if (info.lotus_code == 0) return fail(translation::inexpressible);
        bool list = IsListFunction(info.lotus_code);
        if (list ? n.count == 0 || n.count > 255 : n.count != static_cast<std::uint16_t>(info.args))
            return fail(translation::inexpressible);
        args(n, depth);
        put(info.lotus_code);
        if (list) put(static_cast<unsigned char>(n.count));
    }

    // @IsBlank(X) is @CELL("type",X)="b": "b" is the type of a blank cell.
    void blank_test(const node& n) {
        if (n.count != 1 || f_[n.first].kind != node_kind::cell)
            return fail(translation::inexpressible);
        put_string("type");
        put(wk1::Op_cell);
        ref(f_[n.first].a);
        put(wk1::Fn_cell);
        put_string("b");
        put(wk1::Op_eq);
    }

    void lookup(const node& n, int depth) {
        if (n.count != 2) return fail(translation::inexpressible);
        const node& where = f_[f_[n.first].next];
        cell_ref a = where.a, b = where.kind == node_kind::range ? where.b : where.a;
        if (where.kind != node_kind::range && where.kind != node_kind::cell)
            return fail(translation::inexpressible);
        bool vertical = a.col == b.col && a.col_abs == b.col_abs;
        if (!vertical && !(a.row == b.row && a.row_abs == b.row_abs))
            return fail(translation::inexpressible);
        emit(n.first, depth + 1);
        put(wk1::Op_range);
        (vertical ? b.col : b.row) += 1;
        ref(a);
        ref(b);
        put_number(1);
        put(vertical ? wk1::Fn_vlookup : wk1::Fn_hlookup);
    }

    const formula& f_;
    std::size_t room_;
    unsigned char* out_;
    std::size_t used_ = 0;
    translation fault_ = translation::ok;
};

} // namespace

translation read_lotus(std::string_view code, int col, int row, formula& f) {
    return code_parser(code, col, row, f).run();
}

translation write_lotus(const formula& f, std::size_t room, unsigned char* out,
                        std::size_t& length) {
    return code_writer(f, room, out).run(length);
}

} // namespace sheet
