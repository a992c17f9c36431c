// SPDX-License-Identifier: MIT
// The functions both spreadsheets share and the formula tree.
#include "model/sheet_formula.h"

#include <cstring>

namespace sheet {

namespace {

// AppleWorks token, Lotus code, arguments (-1 a list), needs 3.0. The
// Lotus codes of @Not, @And and @Or are its #NOT#, #AND# and #OR#
// operators, @Lookup is written as @VLOOKUP or @HLOOKUP and @IsBlank as a
// comparison of @CELL (formula_lotus.cpp). Functions whose arguments 1-2-3
// takes in another order or meaning (@ATan2, the financial ones, @IRR) and
// those it lacks have no code.
constexpr std::array<function_info, 43> Functions{{
    {fn::deg, "@Deg", 0xC0, 0, 1, true},
    {fn::rad, "@Rad", 0xC1, 0, 1, true},
    {fn::pi, "@Pi", 0xC2, 0x26, 0, true},
    {fn::true_, "@True", 0xC3, 0x34, 0, true},
    {fn::false_, "@False", 0xC4, 0x33, 0, true},
    {fn::not_, "@Not", 0xC5, 0x16, 1, true},
    {fn::isblank, "@IsBlank", 0xC6, 0, 1, true},
    {fn::isna, "@IsNA", 0xC7, 0x31, 1, true},
    {fn::iserror, "@IsError", 0xC8, 0x32, 1, true},
    {fn::exp, "@Exp", 0xC9, 0x2E, 1, true},
    {fn::ln, "@Ln", 0xCA, 0x25, 1, true},
    {fn::log, "@Log", 0xCB, 0x24, 1, true},
    {fn::cos, "@Cos", 0xCC, 0x28, 1, true},
    {fn::sin, "@Sin", 0xCD, 0x27, 1, true},
    {fn::tan, "@Tan", 0xCE, 0x29, 1, true},
    {fn::acos, "@ACos", 0xCF, 0x2D, 1, true},
    {fn::asin, "@ASin", 0xD0, 0x2C, 1, true},
    {fn::atan2, "@ATan2", 0xD1, 0, 2, true},
    {fn::atan, "@ATan", 0xD2, 0x2B, 1, true},
    {fn::mod, "@Mod", 0xD3, 0x2F, 2, true},
    {fn::fv, "@FV", 0xD4, 0, 3, true},
    {fn::pv, "@PV", 0xD5, 0, 3, true},
    {fn::pmt, "@PMT", 0xD6, 0, 3, true},
    {fn::term, "@Term", 0xD7, 0, 3, true},
    {fn::rate, "@Rate", 0xD8, 0, 3, true},
    {fn::round, "@Round", 0xD9, 0x3F, 2, false},
    {fn::or_, "@Or", 0xDA, 0x15, -1, false},
    {fn::and_, "@And", 0xDB, 0x14, -1, false},
    {fn::sum, "@Sum", 0xDC, 0x50, -1, false},
    {fn::avg, "@Avg", 0xDD, 0x51, -1, false},
    {fn::choose, "@Choose", 0xDE, 0x30, -1, false},
    {fn::count, "@Count", 0xDF, 0x52, -1, false},
    {fn::error, "@Error", 0xE0, 0x20, 0, false},
    {fn::irr, "@IRR", 0xE1, 0, 2, true},
    {fn::if_, "@If", 0xE2, 0x3B, 3, false},
    {fn::int_, "@Int", 0xE3, 0x22, 1, false},
    {fn::lookup, "@Lookup", 0xE4, 0x55, 2, false},
    {fn::max, "@Max", 0xE5, 0x54, -1, false},
    {fn::min, "@Min", 0xE6, 0x53, -1, false},
    {fn::na, "@NA", 0xE7, 0x1F, 0, false},
    {fn::npv, "@NPV", 0xE8, 0x56, 2, false},
    {fn::sqrt, "@Sqrt", 0xE9, 0x23, 1, false},
    {fn::abs, "@Abs", 0xEA, 0x21, 1, false},
}};

constexpr bool Table_in_order() {
    for (std::size_t i = 0; i < Functions.size(); ++i)
        if (static_cast<std::size_t>(Functions[i].id) != i ||
            Functions[i].aw_token != Functions[0].aw_token + i)
            return false;
    return true;
}
static_assert(Table_in_order(), "one entry a token, in token order");

} // namespace

const function_info& function_of(fn id) {
    return Functions[static_cast<std::size_t>(id)];
}

bool formula::add_text(node& n, std::string_view bytes) {
    if (bytes.size() > Max_text - text_used_) return false;
    if (!bytes.empty()) std::memcpy(text_.data() + text_used_, bytes.data(), bytes.size());
    n.text_at = static_cast<std::uint16_t>(text_used_);
    n.text_len = static_cast<std::uint16_t>(bytes.size());
    text_used_ += bytes.size();
    return true;
}

} // namespace sheet
