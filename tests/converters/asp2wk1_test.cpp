// SPDX-License-Identifier: MIT
// asp2wk1, run as the shell runs it, with what it writes read back by
// readers we did not write: wks2csv and wks2raw (libwps) and ssconvert
// (gnumeric), each compared with what the AppleWorks file holds.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

#include "conversions/convert_sheet.h"
#include "sheet_support.h"
#include "support.h"

using namespace convtest;

namespace {

const char* const Asp2wk1 = ASP2WK1_PATH;
const char* const Wk12asp = WK12ASP_PATH;

bool Readers() {
    return HaveProgram(Wks2csv) && HaveProgram(Wks2raw) && HaveProgram(Ssconvert);
}
#define NEED_READERS()                                                                             \
    if (!Readers())                                                                                \
    GTEST_SKIP() << "wks2csv, wks2raw or ssconvert missing (.ci/run installs "                     \
                    "them)"

double Number(const std::string& s) {
    return s.empty() ? NAN : std::strtod(s.c_str(), nullptr);
}

bool Same(double a, double b) {
    return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

struct converted {
    run_result run;
    std::string path;
};

converted Convert(const scratch_dir& dir, const std::string& asp) {
    WriteFile(dir / "in.asp", asp);
    converted c{RunProgram(Asp2wk1, {(dir / "in.asp").string(), (dir / "out.wk1").string()}),
                (dir / "out.wk1").string()};
    return c;
}

// Every cell of the AppleWorks sheet as the three readers show it: labels
// and their alignment, numbers, formulas and their values.
void ExpectSameCells(const asp_sheet& source, const std::string& wk1) {
    csv_table values = ReadWithWks2csv(wk1, false);
    csv_table formulas = ReadWithWks2csv(wk1, true);
    csv_table numbers = ReadWithSsconvert(wk1);
    raw_sheet raw = ReadWithWks2raw(wk1);
    unsigned standard = static_cast<unsigned char>(source.header[138]);
    for (const auto& [key, cell] : source.cells) {
        auto [row, col] = key;
        SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(col));
        unsigned r = row - 1;
        switch (cell.kind) {
        case 'L': {
            EXPECT_EQ(values.at(r, col), cell.text);
            if (cell.text.empty()) break;
            unsigned j = cell.flags & 7;
            if (j <= 1) j = standard;
            std::string align = raw.align[cell_key(r, col)];
            if (j == 3 || j == 4)
                EXPECT_EQ(align, j == 3 ? "end" : "center");
            else
                EXPECT_TRUE(align == "start" || align.empty()) << align;
            break;
        }
        case 'R':
            EXPECT_EQ(values.at(r, col), cell.text);
            break;
        case 'N':
            EXPECT_TRUE(Same(Number(numbers.at(r, col)), cell.value)) << numbers.at(r, col);
            break;
        case 'F':
            if (!std::isnan(cell.value)) {
                EXPECT_TRUE(Same(Number(numbers.at(r, col)), cell.value)) << numbers.at(r, col);
            }
            break;
        case 'T':
            // Neither reader shows the text a 1-2-3 formula last gave, only
            // the formula (the recalculating readers do, see sheets/); libwps
            // does not read @CELL, which @IsBlank becomes.
            if (cell.tokens.find('\xC6') == std::string::npos) {
                EXPECT_EQ(formulas.at(r, col).rfind("=IF(", 0), 0u) << formulas.at(r, col);
            }
            break;
        }
    }
    // Columns keep their widths.
    for (unsigned col = 0; col < 127; ++col)
        EXPECT_EQ(col < raw.widths.size() ? raw.widths[col] : 9u,
                  static_cast<unsigned char>(source.header[4 + col]))
            << "column " << col;
}

TEST(Asp2wk1, TheRealSampleEveryCellAndFormula) {
    NEED_READERS();
    scratch_dir dir;
    std::string asp = ReadSample("mathquiz.asp");
    asp_sheet source = ReadAsp(asp, false);
    ASSERT_EQ(source.fault, "");
    ASSERT_EQ(source.cells.size(), 331u);
    converted c = Convert(dir, asp);
    EXPECT_EQ(c.run.status, 0);
    // Every formula translates, the ten that use @IsBlank too.
    EXPECT_EQ(c.run.err, "");
    ExpectSameCells(source, c.path);

    csv_table formulas = ReadWithWks2csv(c.path, true);
    std::size_t translated = 0;
    for (const auto& [key, cell] : source.cells) {
        if (cell.kind != 'F' && cell.kind != 'T') continue;
        bool is_formula = formulas.at(key.first - 1, key.second).rfind("=", 0) == 0 ||
                          cell.tokens.find('\xC6') != std::string::npos;
        EXPECT_TRUE(is_formula) << key.first << "," << key.second;
        translated += is_formula;
    }
    EXPECT_EQ(translated, 55u);
    // A few formulas word for word: (C7*E7), @Count over a range, @NA, a
    // reference to the last column, and a text result's @If.
    EXPECT_EQ(formulas.at(6, 12),
              "=(" + LibwpsRef(12, 7, -10, 0) + "*" + LibwpsRef(12, 7, -8, 0) + ")");
    EXPECT_EQ(formulas.at(8, 13),
              "=COUNT(" + LibwpsRef(13, 9, -7, -2) + ":" + LibwpsRef(13, 9, -7, 0) + ")");
    EXPECT_EQ(formulas.at(23, 1), "=NA()");
    EXPECT_EQ(formulas.at(23, 7), "=+" + LibwpsRef(7, 24, 119, 0));
    EXPECT_EQ(formulas.at(5, 36), "=IF(" + LibwpsRef(36, 6, -2, 0) + "=" +
                                      LibwpsRef(36, 6, -10, 1) + ";\"That's right!\";IF(" +
                                      LibwpsRef(36, 6, -2, 0) + "=\"?\";\"\";\"Be serious.\"))");
}

} // namespace

namespace {

// A formula of the fixture below: its tokens for the cell in row 2 and
// `col`, with A, B and C standing for A1, B1 and C1 (2, 3 and 4), its last
// value, and the formula wks2csv must show, in its own spelling (A1 shows as
// A2, see LibwpsRef).
struct formula_case {
    std::string tokens;
    double value;
    const char* shows;
};

std::vector<formula_case> FormulaCases() {
    std::vector<formula_case> cases;
    auto add = [&](auto make, double value, const char* shows) {
        unsigned col = static_cast<unsigned>(cases.size());
        auto a = Ref(-static_cast<int>(col), -1), b = Ref(1 - static_cast<int>(col), -1),
             c = Ref(2 - static_cast<int>(col), -1);
        auto abc = Range(-static_cast<int>(col), -1, 2 - static_cast<int>(col), -1);
        auto table = Range(-static_cast<int>(col), 1, -static_cast<int>(col), 3);
        cases.push_back({make(a, b, c, abc, table), value, shows});
    };
    using s = const std::string&;
    // Operators, worked out from left to right as AppleWorks does.
    add([](s a, s b, s c, s, s) { return a + "\xF6" + b + "\xF8" + c; }, 20, "=(A2+B2)*C2");
    add([](s a, s b, s c, s, s) { return a + "\xF5" + b + "\xF5" + c; }, -5, "=A2-B2-C2");
    add([](s a, s b, s c, s, s) { return a + "\xF7\xF9" + b + "\xF5" + c + "\xF4"; }, -2,
        "=A2/(B2-C2)");
    add([](s a, s b, s, s, s) { return a + "\xF3" + b; }, 8, "=A2^B2");
    add([](s a, s b, s, s, s) { return "\xFA" + a + "\xF8" + b; }, -6, "=-A2*B2");
    add([](s a, s b, s, s, s) { return a + "\xF8\xFA" + b; }, -6, "=A2*-B2");
    add([](s a, s, s, s, s) { return "\xFB" + a; }, 2, "=+A2");
    add([](s a, s b, s, s, s) { return a + "\xEF" + b; }, 0, "=A2=B2");
    add([](s a, s b, s, s, s) { return a + "\xEC" + b; }, 1, "=A2<>B2");
    add([](s a, s b, s, s, s) { return a + "\xF1" + b; }, 1, "=A2<B2");
    add([](s a, s b, s, s, s) { return a + "\xF0" + b; }, 0, "=A2>B2");
    add([](s a, s b, s, s, s) { return a + "\xEE" + b; }, 1, "=A2<=B2");
    add([](s a, s b, s, s, s) { return a + "\xED" + b; }, 0, "=A2>=B2");
    add([](s a, s b, s, s, s) { return a + "\xF6" + b + "\xEF" + Num(5); }, 1, "=A2+B2=5");
    add([](s a, s b, s, s, s) { return a + "\xEF" + b + "\xF6" + Num(1); }, 1, "=(A2=B2)+1");
    // Functions both programs have.
    add([](s, s, s, s abc, s) { return "\xDC\xF9" + abc + "\xF4"; }, 9, "=Sum(A2:C2)");
    add([](s, s, s, s abc, s) { return "\xDD\xF9" + abc + "\xF4"; }, 3, "=Average(A2:C2)");
    add([](s, s, s, s abc, s) { return "\xE6\xF9" + abc + "\xF4"; }, 2, "=Min(A2:C2)");
    add([](s, s, s, s abc, s) { return "\xE5\xF9" + abc + "\xF4"; }, 4, "=Max(A2:C2)");
    add([](s, s, s, s abc, s) { return "\xDF\xF9" + abc + "\xF4"; }, 3, "=COUNT(A2:C2)");
    add([](s a, s b, s c, s,
           s) { return "\xE2\xF9" + a + "\xF1" + b + "\xF2" + b + "\xF2" + c + "\xF4"; },
        3, "=IF(A2<B2;B2;C2)");
    add([](s a, s, s, s, s) { return "\xEA\xF9\xFA" + a + "\xF4"; }, 2, "=Abs(-A2)");
    add([](s a, s b, s, s, s) { return "\xE3\xF9" + b + "\xF7" + a + "\xF4"; }, 1, "=Int(B2/A2)");
    add([](s a, s b, s, s, s) { return "\xD9\xF9" + b + "\xF7" + a + "\xF2" + Num(0) + "\xF4"; }, 2,
        "=Round(B2/A2;0)");
    add([](s, s, s c, s, s) { return "\xE9\xF9" + c + "\xF4"; }, 2, "=Sqrt(C2)");
    add([](s, s, s, s abc, s) { return "\xE8\xF9" + Num(0.5) + "\xF2" + abc + "\xF4"; },
        2 / 1.5 + 3 / 2.25 + 4 / 3.375, "=NPV(0.5;A2:C2)");
    add([](s, s, s, s, s table) { return "\xE4\xF9" + Num(2) + "\xF2" + table + "\xF4"; }, 20,
        "=VLookUp(2;A4:B6;1)");
    add([](s a, s b, s c, s,
           s) { return "\xDE\xF9" + Num(2) + "\xF2" + a + "\xF2" + b + "\xF2" + c + "\xF4"; },
        3, "=Choose(2-1;A2;B2;C2)");
    // libwps names 1-2-3's @ERR as NA too.
    add([](s, s, s, s, s) { return std::string("\xE0\0\0\0", 4); }, 0, "=NA()");
    add([](s, s, s, s, s) { return std::string("\xE7\0\0\0", 4); }, 0, "=NA()");
    add([](s a, s b, s c, s,
           s) { return "\xDB\xF9" + a + "\xF1" + b + "\xF2" + b + "\xF1" + c + "\xF4"; },
        1, "=And(A2<B2;B2<C2)");
    add([](s a, s b, s c, s,
           s) { return "\xDA\xF9" + a + "\xF0" + b + "\xF2" + b + "\xF0" + c + "\xF4"; },
        0, "=Or(A2>B2;B2>C2)");
    add([](s a, s b, s, s, s) { return "\xC5\xF9" + a + "\xF0" + b + "\xF4"; }, 1, "=Not(A2>B2)");
    add([](s, s, s, s, s) { return std::string("\xC2"); }, 3.141592653589793, "=Pi()");
    return cases;
}

TEST(Asp2wk1, EveryOperatorAndSharedFunction) {
    NEED_READERS();
    std::vector<formula_case> cases = FormulaCases();
    asp_builder b(30);
    b.row(1).number(2).number(3).number(4);
    b.row(2);
    for (const formula_case& c : cases)
        b.formula(c.value, c.tokens);
    b.row(3).number(1).number(10).row(4).number(2).number(20).row(5).number(3).number(30);
    std::string asp = b.end();
    scratch_dir dir;
    converted c = Convert(dir, asp);
    EXPECT_EQ(c.run.status, 0);
    EXPECT_EQ(c.run.err, "");
    csv_table formulas = ReadWithWks2csv(c.path, true);
    for (unsigned col = 0; col < cases.size(); ++col)
        EXPECT_EQ(formulas.at(1, col), cases[col].shows) << "column " << col;
    ExpectSameCells(ReadAsp(asp, false), c.path);

    // And the other way: wk12asp gives the same formulas back to AppleWorks,
    // which asp2wk1 turns into the same 1-2-3 formulas again.
    run_result r = RunProgram(Wk12asp, {c.path, (dir / "back.asp").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadAsp(ReadFile(dir / "back.asp"), true).fault, "");
    r = RunProgram(Asp2wk1, {(dir / "back.asp").string(), (dir / "again.wk1").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    csv_table again = ReadWithWks2csv((dir / "again.wk1").string(), true);
    for (unsigned col = 0; col < cases.size(); ++col)
        EXPECT_EQ(again.at(1, col), cases[col].shows) << "column " << col << ", back again";
}

} // namespace

namespace {

TEST(Asp2wk1, LabelsNarrowColumnsEmptyAndWidestSheets) {
    NEED_READERS();
    struct sheet_case {
        const char* what;
        std::string asp;
        unsigned cells; // as wks2csv sees them, non-empty
    };
    asp_builder narrow;
    narrow.width(0, 1).width(1, 2).width(2, 3).width(5, 40);
    narrow.row(1).label("Par", 2).label("ent", 3).label("s o", 4).label("r t", 1);
    narrow.row(2).repeat('=').repeat('-').skip(3).repeat('*');
    narrow.row(3).label("a label longer than its narrow column", 3);
    asp_builder widest;
    widest.row(1).number(1).row(999).skip(126).number(2.5);
    const sheet_case cases[] = {
        {"labels in narrow columns, repeated labels", narrow.end(), 8},
        {"an empty sheet", asp_builder().end(), 0},
        {"the widest and longest sheet", widest.end(), 2},
    };
    for (const sheet_case& sc : cases) {
        SCOPED_TRACE(sc.what);
        scratch_dir dir;
        converted c = Convert(dir, sc.asp);
        EXPECT_EQ(c.run.status, 0) << c.run.err;
        asp_sheet source = ReadAsp(sc.asp, false);
        ASSERT_EQ(source.fault, "");
        ExpectSameCells(source, c.path);
        csv_table values = ReadWithWks2csv(c.path, false);
        unsigned seen = 0;
        for (const auto& row : values.rows)
            seen += static_cast<unsigned>(std::count_if(
                row.begin(), row.end(), [](const std::string& v) { return !v.empty(); }));
        EXPECT_EQ(seen, sc.cells);
    }
}

// The records of a worksheet: the body of the last record of each type, and
// each cell's format byte and body by (column, row) from 0.
struct wk1_records {
    std::map<unsigned, std::string> last;
    std::map<cell_key, std::pair<unsigned char, std::string>> cells;
};

wk1_records ReadRecords(const std::string& bytes) {
    wk1_records out;
    auto word = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        unsigned type = word(at), length = word(at + 2);
        std::string body = bytes.substr(at + 4, length);
        out.last[type] = body;
        if (type >= 13 && type <= 16 && body.size() >= 5) {
            cell_key key{static_cast<unsigned>(static_cast<unsigned char>(body[1])),
                         static_cast<unsigned>(static_cast<unsigned char>(body[3]))};
            out.cells[key] = {static_cast<unsigned char>(body[0]), body};
        }
        at += 4 + length;
    }
    return out;
}

TEST(Asp2wk1, ProtectionTheBlankTestAndTheStandardAlignment) {
    // Protection on. A1 takes nothing, B1 anything, C1 labels only, D1 a
    // protected number; E1 @IsBlank(A1) and F1 @Or(A1=1,@IsBlank(A1)),
    // both open; G1 a standard label in a sheet whose standard is centred.
    asp_builder b(30);
    b.header[213] = 1;
    b.header[138] = 4;
    b.row(1).label("shut", 0x18 | 1).label("open", 1).label("half", 0x08 | 2);
    b.number(7, 0x18 | 1);
    std::string blank = "\xC6\xF9" + Ref(-4, 0) + "\xF4";
    b.formula(1, blank);
    b.formula(1,
              "\xDA\xF9" + Ref(-5, 0) + "\xEF" + Num(1) + "\xF2\xC6\xF9" + Ref(-5, 0) + "\xF4\xF4");
    b.label("std", 1);
    scratch_dir dir;
    converted c = Convert(dir, b.end());
    EXPECT_EQ(c.run.status, 0);
    EXPECT_EQ(c.run.err, "");
    wk1_records w = ReadRecords(ReadFile(c.path));
    EXPECT_EQ(w.last[0x24], "\x01");
    EXPECT_EQ(w.last[0x29], "^");
    auto format = [&](unsigned col) { return w.cells[cell_key(col, 0)].first; };
    EXPECT_EQ(format(0) & 0x80, 0x80);
    EXPECT_EQ(format(1) & 0x80, 0);
    EXPECT_EQ(format(2) & 0x80, 0) << "a cell that takes labels is open";
    EXPECT_EQ(format(3) & 0x80, 0x80);
    EXPECT_EQ(format(4) & 0x80, 0);
    EXPECT_EQ(w.cells[cell_key(6, 0)].second.substr(5), std::string("^std\0", 5));
    // @CELL("type",A1)="b", "b" being the type of a blank cell.
    auto code = [&](unsigned col) { return w.cells[cell_key(col, 0)].second.substr(15); };
    std::string type_a1 = LotusText("type") + LotusRef(-4, 0) + "\x6C" + LotusText("b") + "\x0E";
    EXPECT_EQ(code(4), type_a1 + "\x03");
    EXPECT_EQ(code(5), LotusRef(-5, 0) + LotusNum(1) + "\x0E" + LotusText("type") +
                           LotusRef(-5, 0) + "\x6C" + LotusText("b") + "\x0E\x15\x03");

    // And back: the same cells, protection and standard alignment.
    run_result r = RunProgram(Wk12asp, {c.path, (dir / "back.asp").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    asp_sheet back = ReadAsp(ReadFile(dir / "back.asp"), true);
    ASSERT_EQ(back.fault, "");
    EXPECT_EQ(back.header[213], 1);
    EXPECT_EQ(back.header[138], 4);
    auto flags = [&](unsigned col) { return back.cells[cell_key(1, col)].flags; };
    EXPECT_EQ(flags(0), 0x18 | 1);
    EXPECT_EQ(flags(1), 1);
    EXPECT_EQ(flags(2) & 0x18, 0);
    EXPECT_EQ(flags(3) & 0x18, 0x18);
    EXPECT_EQ(back.cells[cell_key(1, 4)].tokens, blank);
    EXPECT_EQ(back.cells[cell_key(1, 5)].tokens,
              "\xDA\xF9" + Ref(-5, 0) + "\xEF" + Num(1) + "\xF2\xC6\xF9" + Ref(-5, 0) + "\xF4\xF4");
    EXPECT_EQ(back.cells[cell_key(1, 6)].text, "std");
    EXPECT_EQ(flags(6), 1);
}

TEST(Asp2wk1, DamagedFilesAreRefusedAndLeaveNoTarget) {
    const std::string quiz = ReadSample("mathquiz.asp");
    auto with = [&](std::size_t at, char byte) {
        std::string s = quiz;
        s[at] = byte;
        return s;
    };
    asp_builder short_cell;
    short_cell.row(1).entry("\xA1\x00\x01");
    const std::pair<std::string, const char*> cases[] = {
        {"", "not an AppleWorks spreadsheet file (only 0 bytes"},
        {quiz.substr(0, 200), "shorter than its header"},
        {std::string(400, 'x'), "not an AppleWorks spreadsheet file"},
        {with(242, 7), "version byte 7"},
        {with(131, 'X'), "not a recalculation setting"},
        {quiz.substr(0, 700), "cut off inside a row record"},
        {quiz.substr(0, quiz.size() - 2), "no end-of-file mark"},
        {with(0x12E + 6, '\x80'), "invalid row record"},
        {short_cell.end(), "cell entry too short"},
    };
    for (const auto& [bytes, says] : cases) {
        SCOPED_TRACE(says);
        scratch_dir dir;
        WriteFile(dir / "in.asp", bytes);
        run_result r = RunProgram(Asp2wk1, {(dir / "in.asp").string(), (dir / "out.wk1").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("asp2wk1: " + (dir / "in.asp").string() + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.asp"});
    }
}

TEST(Asp2wk1, CommandLine) {
    run_result help = RunProgram(Asp2wk1, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: asp2wk1 [-f] SOURCE TARGET\n", 0), 0u);
    EXPECT_NE(help.out.find("Lotus 1-2-3 release 2"), std::string::npos);
    EXPECT_EQ(RunProgram(Asp2wk1, {"--version"}).out.rfind("asp2wk1 (Bivert) 1.0\n", 0), 0u);
    EXPECT_EQ(RunProgram(Asp2wk1, {"one"}).status, 2);
    EXPECT_EQ(RunProgram(Asp2wk1, {"--bogus", "a", "b"}).status, 2);
}

} // namespace
