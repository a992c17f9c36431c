// SPDX-License-Identifier: MIT
// wk12asp, run as the shell runs it. What it writes is checked by a strict
// walker of the AppleWorks file type note (not the converters' reader), and
// round trips through asp2wk1 are read back by wks2csv and ssconvert.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "sheet_support.h"
#include "support.h"

using namespace convtest;

namespace {

const char* const Wk12asp = WK12ASP_PATH;
const char* const Asp2wk1 = ASP2WK1_PATH;

bool Readers() {
    return HaveProgram(Wks2csv) && HaveProgram(Ssconvert);
}
#define NEED_READERS()                                                                             \
    if (!Readers()) GTEST_SKIP() << "wks2csv or ssconvert missing (.ci/run installs them)"

fs::path DosSample(const char* name) {
    return fs::path(DOS_SAMPLES_DIR) / name;
}

run_result Convert(const char* program, const fs::path& in, const fs::path& out) {
    return RunProgram(program, {in.string(), out.string()});
}

// A value as ssconvert shows it, as a number: dates (YYYY/MM/DD, or the
// label MM/DD/YY a 1-2-3 date became in AppleWorks) as the day number 1-2-3
// keeps; NAN for text.
double Value(const std::string& s) {
    int y, m, d;
    bool label = std::sscanf(s.c_str(), "%d/%d/%d", &m, &d, &y) == 3 && s.size() == 8;
    if (label) y += 1900;
    if (label || (std::sscanf(s.c_str(), "%d/%d/%d", &y, &m, &d) == 3 && s.size() == 10)) {
        using namespace std::chrono;
        auto days = sys_days(year(y) / m / d) - sys_days(year(1899) / 12 / 30);
        return static_cast<double>(days.count());
    }
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' ? v : NAN;
}

void ExpectSameValues(const csv_table& a, const csv_table& b) {
    std::size_t rows = std::max(a.rows.size(), b.rows.size());
    for (unsigned r = 0; r < rows; ++r) {
        std::size_t cols = std::max(r < a.rows.size() ? a.rows[r].size() : 0,
                                    r < b.rows.size() ? b.rows[r].size() : 0);
        for (unsigned c = 0; c < cols; ++c) {
            std::string x = a.at(r, c), y = b.at(r, c);
            if (x == y) continue;
            double vx = Value(x), vy = Value(y);
            EXPECT_TRUE(!std::isnan(vx) && std::fabs(vx - vy) <= 1e-9 * std::fabs(vx))
                << "row " << r << " column " << c << ": " << x << " and " << y;
        }
    }
}

TEST(Wk12asp, TheRealWorksheetsComeBackWithTheSameValuesAndFormulas) {
    NEED_READERS();
    for (const char* name : {"ksbase.wk1", "pf.wk1"}) {
        SCOPED_TRACE(name);
        scratch_dir dir;
        run_result r = Convert(Wk12asp, DosSample(name), dir / "sheet.asp");
        EXPECT_EQ(r.status, 0) << r.err;
        // No formula uses ksbase's dates, so AppleWorks shows them as 1-2-3 did.
        EXPECT_EQ(r.err, std::string(name) == "ksbase.wk1"
                             ? "wk12asp: 82 dates or times written as the labels 1-2-3 showed\n"
                             : "");
        asp_sheet written = ReadAsp(ReadFile(dir / "sheet.asp"), true);
        EXPECT_EQ(written.fault, "");
        r = Convert(Asp2wk1, dir / "sheet.asp", dir / "back.wk1");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string back = (dir / "back.wk1").string();
        ExpectSameValues(ReadWithSsconvert(DosSample(name).string()), ReadWithSsconvert(back));
        // Formulas word for word, as wks2csv shows them.
        csv_table before = ReadWithWks2csv(DosSample(name).string(), true);
        csv_table after = ReadWithWks2csv(back, true);
        std::size_t formulas = 0;
        for (unsigned row = 0; row < before.rows.size(); ++row)
            for (unsigned col = 0; col < before.rows[row].size(); ++col)
                if (before.at(row, col).rfind("=", 0) == 0) {
                    ++formulas;
                    EXPECT_EQ(after.at(row, col), before.at(row, col)) << row << "," << col;
                }
        EXPECT_EQ(formulas, std::string(name) == "ksbase.wk1" ? 160u : 0u);
    }
}

TEST(Wk12asp, TheRealSpreadsheetComesBackWithTheSameData) {
    scratch_dir dir;
    std::string quiz = ReadSample("mathquiz.asp");
    run_result r = Convert(Asp2wk1, SamplePath("mathquiz.asp"), dir / "quiz.wk1");
    EXPECT_EQ(r.status, 0);
    r = Convert(Wk12asp, dir / "quiz.wk1", dir / "quiz.asp");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    asp_sheet before = ReadAsp(quiz, false);
    asp_sheet after = ReadAsp(ReadFile(dir / "quiz.asp"), true);
    ASSERT_EQ(after.fault, "");
    EXPECT_EQ(after.header.substr(4, 127), before.header.substr(4, 127)) << "column widths";
    EXPECT_EQ(after.header[242], 30) << "it uses AppleWorks 3.0's text results";
    EXPECT_EQ(after.header[213], before.header[213]) << "protection on";
    ASSERT_EQ(after.cells.size(), before.cells.size());
    for (const auto& [key, cell] : before.cells) {
        SCOPED_TRACE("row " + std::to_string(key.first) + " column " + std::to_string(key.second));
        const asp_cell& back = after.cells[key];
        // The ten @IsBlank formulas too.
        EXPECT_EQ(back.kind, cell.kind);
        EXPECT_EQ(back.text, cell.text);
        if (cell.kind == 'N' || (cell.kind == 'F' && !std::isnan(cell.value))) {
            EXPECT_EQ(back.value, cell.value);
        }
        EXPECT_EQ(back.tokens, cell.tokens);
        // A cell that takes no entry stays so; the quiz's answer cells, and
        // those open to labels or to values alone, are open.
        EXPECT_EQ((back.flags & 0x18) == 0x18, (cell.flags & 0x18) == 0x18) << int(cell.flags);
        if ((cell.kind == 'L' || cell.kind == 'N') && (cell.flags & 7) == 1) {
            EXPECT_EQ(back.flags & 7, 1) << "standard alignment or format stays standard";
        }
    }
}

// A formula's @CHAR(13) or @CHAR(10) kept as a label is an ASCII control
// code, told apart from the characters of other sets.
TEST(Wk12asp, ControlCodesInLabelsAreNamedAsSuch) {
    scratch_dir dir;
    wk1_builder w;
    w.formula(0, 0, 0, std::string("\x06a\r\nb") + '\0').text_result(0, 0, "a\r\nb");
    w.label(0, 1, "'caf\xE9");
    WriteFile(dir / "in.wk1", w.end());
    run_result r = Convert(Wk12asp, dir / "in.wk1", dir / "out.asp");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "wk12asp: 1 formula AppleWorks cannot express kept as its last value; 1 of "
                     "them with a text result, kept as a label; 1 character outside ASCII "
                     "replaced by '?'; 2 ASCII control codes (such as @CHAR(13), a carriage "
                     "return) replaced by '?'\n");
    asp_sheet sheet = ReadAsp(ReadFile(dir / "out.asp"), true);
    ASSERT_EQ(sheet.fault, "");
    auto cell = [&](unsigned row, unsigned col) { return sheet.cells[{row, col}]; };
    EXPECT_EQ(cell(1, 0).text, "a??b"); // rows from 1, as AppleWorks counts them
    EXPECT_EQ(cell(2, 0).text, "caf?");
}

TEST(Wk12asp, LabelsNumbersAndCellsInAnyOrder) {
    // The same cells row by row, and column by column with one cell given
    // twice (the later record counts), make the same AppleWorks file.
    auto cells = [](wk1_builder& w, bool by_columns) {
        auto col0 = [&] { w.label(0, 0, "'left").label(0, 1, "\"right").label(0, 2, "^centre"); };
        auto col1 = [&] { w.label(1, 0, "\\=").label(1, 1, "\\-+").integer(1, 2, -7); };
        auto col2 = [&] {
            w.number(2, 0, 1234.5, 0x22).number(2, 1, 0.25, 0x31);
            w.formula(2, 2, 0, LotusRef(-2, -2) + LotusRef(-2, -1) + "\x0E");
        };
        auto col3 = [&] {
            w.formula(3, 0, 0, std::string("\x06yes") + '\0').text_result(3, 0, "yes");
            w.label(3, 2, std::string("'") + std::string(200, 'x')).label(3, 1, "'na\xEFve");
        };
        if (by_columns) {
            w.label(0, 0, "'overwritten");
            col0(), col1(), col2(), col3();
        } else {
            w.label(0, 0, "'left").label(1, 0, "\\=").number(2, 0, 1234.5, 0x22);
            w.formula(3, 0, 0, std::string("\x06yes") + '\0').text_result(3, 0, "yes");
            w.label(0, 1, "\"right").label(1, 1, "\\-+").number(2, 1, 0.25, 0x31);
            w.label(3, 1, "'na\xEFve");
            w.label(0, 2, "^centre").integer(1, 2, -7);
            w.formula(2, 2, 0, LotusRef(-2, -2) + LotusRef(-2, -1) + "\x0E");
            w.label(3, 2, std::string("'") + std::string(200, 'x'));
        }
    };
    std::string outputs[2];
    for (int by_columns = 0; by_columns < 2; ++by_columns) {
        scratch_dir dir;
        wk1_builder w;
        w.width(0, 4).width(3, 30);
        cells(w, by_columns);
        WriteFile(dir / "in.wk1", w.end());
        run_result r = Convert(Wk12asp, dir / "in.wk1", dir / "out.asp");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "wk12asp: 1 label cut to the 126 characters AppleWorks holds; "
                         "1 character outside ASCII replaced by '?'\n");
        outputs[by_columns] = ReadFile(dir / "out.asp");
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    asp_sheet sheet = ReadAsp(outputs[0], true);
    ASSERT_EQ(sheet.fault, "");
    auto cell = [&](unsigned row, unsigned col) { return sheet.cells[{row, col}]; };
    // 1-2-3 protects every cell unless told otherwise; "'", the standard
    // prefix, is AppleWorks' standard alignment.
    EXPECT_EQ(cell(1, 0).text, "left");
    EXPECT_EQ(cell(1, 0).flags, 0x18 | 1);
    EXPECT_EQ(cell(2, 0).flags, 0x18 | 3);
    EXPECT_EQ(cell(3, 0).flags, 0x18 | 4);
    EXPECT_EQ(cell(1, 1).kind, 'R');
    EXPECT_EQ(cell(1, 1).text, "=");
    EXPECT_EQ(cell(2, 1).text, "-+") << "a pattern of two characters is a plain label";
    EXPECT_EQ(cell(3, 1).value, -7);
    EXPECT_EQ(cell(1, 2).flags & 7, 3) << "currency: dollars";
    EXPECT_EQ(cell(1, 2).second, 2);
    EXPECT_EQ(cell(2, 2).flags & 7, 5) << "percent";
    EXPECT_EQ(cell(3, 2).kind, 'F');
    EXPECT_EQ(cell(3, 2).tokens, Ref(-2, -2) + "\xEF" + Ref(-2, -1));
    EXPECT_EQ(cell(1, 3).kind, 'T');
    EXPECT_EQ(cell(1, 3).text, "yes");
    EXPECT_EQ(cell(1, 3).tokens, Str("yes"));
    EXPECT_EQ(cell(2, 3).text, "na?ve");
    EXPECT_EQ(cell(3, 3).text, std::string(126, 'x'));
    EXPECT_EQ(static_cast<unsigned char>(sheet.header[4]), 4);
    EXPECT_EQ(static_cast<unsigned char>(sheet.header[7]), 30);
    EXPECT_EQ(sheet.header[242], 30);
}

TEST(Wk12asp, APlainSheetNeedsNoAppleWorks30) {
    scratch_dir dir;
    wk1_builder w;
    w.number(0, 0, 2).number(1, 0, 3);
    w.formula(2, 0, 5, LotusRef(-2, 0) + LotusRef(-1, 0) + "\x09");
    w.formula(3, 0, 0.5,
              std::string("\x02") + LotusRef(-3, 0).substr(1) + LotusRef(-2, 0).substr(1) +
                  "\x51\x01");
    WriteFile(dir / "in.wk1", w.end());
    run_result r = Convert(Wk12asp, dir / "in.wk1", dir / "out.asp");
    EXPECT_EQ(r.status, 0) << r.err;
    asp_sheet sheet = ReadAsp(ReadFile(dir / "out.asp"), true);
    ASSERT_EQ(sheet.fault, "");
    EXPECT_EQ(sheet.header[242], 0);
    EXPECT_EQ(sheet.cells[cell_key(1, 2)].tokens, Ref(-2, 0) + "\xF6" + Ref(-1, 0));
    EXPECT_EQ(sheet.cells[cell_key(1, 3)].tokens, "\xDD\xF9" + Range(-3, 0, -2, 0) + "\xF4");
}

TEST(Wk12asp, DamagedOrUnfitWorksheetsAreRefusedAndLeaveNoTarget) {
    const std::string ks = ReadFile(DosSample("ksbase.wk1"));
    wk1_builder short_number;
    short_number.record(14, std::string(5, '\0'));
    wk1_builder wide, long_sheet, wk3(0x1000);
    wide.number(127, 0, 1);
    long_sheet.number(0, 999, 1);
    const std::pair<std::string, const char*> cases[] = {
        {"", "not a Lotus 1-2-3 worksheet"},
        {ReadSample("mathquiz.asp"), "not a Lotus 1-2-3 worksheet"},
        {wk3.end(), "release 1A or 2"},
        {ks.substr(0, 1000), "cut off inside a record"},
        {ks.substr(0, ks.size() - 4), "no end-of-file record"},
        {short_number.end(), "too short for its kind"},
        {wide.end(), "cell DX1 lies beyond"},
        {long_sheet.end(), "cell A1000 lies beyond"},
    };
    for (const auto& [bytes, says] : cases) {
        SCOPED_TRACE(says);
        scratch_dir dir;
        WriteFile(dir / "in.wk1", bytes);
        run_result r = Convert(Wk12asp, dir / "in.wk1", dir / "out.asp");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("wk12asp: " + (dir / "in.wk1").string() + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.wk1"});
    }
}

TEST(Wk12asp, ReleaseOneWorksheetsAndPipes) {
    // A release 1A worksheet (.wks) reads as a release 2 one does.
    scratch_dir dir;
    wk1_builder wks(0x0404);
    wks.label(0, 0, "'wks").number(1, 0, 1.5);
    WriteFile(dir / "in.wks", wks.end());
    run_result r = Convert(Wk12asp, dir / "in.wks", dir / "out.asp");
    EXPECT_EQ(r.status, 0) << r.err;
    asp_sheet sheet = ReadAsp(ReadFile(dir / "out.asp"), true);
    EXPECT_EQ(sheet.fault, "");
    EXPECT_EQ(sheet.cells[cell_key(1, 0)].text, "wks");
    EXPECT_EQ(sheet.cells[cell_key(1, 1)].value, 1.5);

    // A source that cannot be read twice: wk12asp must refuse it, asp2wk1
    // converts it in one pass with the area its header keeps.
    std::signal(SIGPIPE, SIG_IGN); // a refusing converter may close the pipe early
    auto through_pipe = [&](const char* program, const std::string& bytes, const char* target) {
        fs::path fifo = dir / "pipe";
        fs::remove(fifo);
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread feed([&] {
            int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            std::size_t at = 0;
            while (at < bytes.size()) {
                ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
        run_result out = Convert(program, fifo, dir / target);
        feed.join();
        return out;
    };
    r = through_pipe(Wk12asp, wks.end(), "piped.asp");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot be read twice"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "piped.asp"));
    r = through_pipe(Asp2wk1, ReadSample("mathquiz.asp"), "piped.wk1");
    EXPECT_EQ(r.status, 0) << r.err;
    r = Convert(Asp2wk1, SamplePath("mathquiz.asp"), dir / "file.wk1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "piped.wk1").size(), ReadFile(dir / "file.wk1").size());
}

// A worksheet of one row of cells and what wk12asp makes of it.
struct converted_sheet {
    run_result run;
    asp_sheet sheet;
};

converted_sheet ConvertSheet(const wk1_builder& w) {
    scratch_dir dir;
    WriteFile(dir / "in.wk1", w.end());
    converted_sheet c{Convert(Wk12asp, dir / "in.wk1", dir / "out.asp"), {}};
    c.sheet = ReadAsp(ReadFile(dir / "out.asp"), true);
    return c;
}

TEST(Wk12asp, BothFormsOfRelativeReferencesAndTheCauseOfEachDroppedFormula) {
    // A1 2, B1 3; C1 and D1 are A1+B1 with offsets sign-extended in 14 bits
    // ($BFFE, as 1-2-3 writes them) and in the low byte alone ($80FE); A2
    // is A1 in the short form ($9FFF a row up).
    wk1_builder w;
    w.number(0, 0, 2).number(1, 0, 3);
    w.formula(2, 0, 5, LotusRef(-2, 0) + LotusRef(-1, 0) + "\x09");
    w.formula(3, 0, 5, LotusRef(-3, 0, true) + LotusRef(-2, 0, true) + "\x09");
    w.formula(0, 1, 2, LotusRef(0, -1, true) + LotusNum(1) + "\x0B");
    // Each cause of a formula kept as its value: a function AppleWorks has
    // not (@RAND), more than a cell holds, and code that does not hold
    // together (an operator with nothing to add).
    std::string many;
    for (int i = 0; i < 14; ++i)
        many += LotusNum(i) + (i ? "\x09" : "");
    w.formula(1, 1, 0.5, "\x35").formula(2, 1, 91, many).formula(3, 1, 7, "\x09");
    // A3 names the cell left of A (IV3), B3 one past DW: none AppleWorks has.
    w.formula(0, 2, 1, LotusRef(-1, 0)).formula(1, 2, 1, LotusRef(126, 0, true));
    converted_sheet c = ConvertSheet(w);
    EXPECT_EQ(c.run.status, 0);
    EXPECT_EQ(c.run.err, "wk12asp: 3 formulas AppleWorks cannot express kept as their last values; "
                         "1 formula too long for an AppleWorks cell kept as its last value; "
                         "1 formula whose 1-2-3 code could not be read kept as its last value\n");
    ASSERT_EQ(c.sheet.fault, "");
    auto cell = [&](unsigned row, unsigned col) { return c.sheet.cells[{row, col}]; };
    EXPECT_EQ(cell(1, 2).tokens, Ref(-2, 0) + "\xF6" + Ref(-1, 0));
    EXPECT_EQ(cell(1, 3).tokens, Ref(-3, 0) + "\xF6" + Ref(-2, 0));
    EXPECT_EQ(cell(2, 0).tokens, Ref(0, -1) + "\xF8" + Num(1));
    for (unsigned col : {1u, 2u, 3u})
        EXPECT_EQ(cell(2, col).kind, 'N') << col;
    EXPECT_EQ(cell(2, 3).value, 7);
}

TEST(Wk12asp, DatesNoFormulaUsesBecomeWhat123ShowedTheOthersKeepTheirNumbers) {
    struct date_case {
        unsigned char format;
        double value;
        const char* shows; // nullptr: stays a number
    };
    const date_case cases[] = {
        {0xF9, 35249, "07/03/96"},           // D4
        {0xF2, 35249, "03-Jul-96"},          // D1
        {0xF3, 35249.9, "03-Jul"},           // D2
        {0xF4, 35249, "Jul-96"},             // D3
        {0xFA, 35249, "07/03"},              // D5
        {0xF7, 35249.75, "06:00:00 PM"},     // D6
        {0xF8, 0.5, "12:00 PM"},             // D7
        {0xFB, 86399.0 / 86400, "23:59:59"}, // D8
        {0xFC, 0, "00:00"},                  // D9
        {0xF9, 60, "02/29/00"},              // the day 1-2-3 holds and the calendar has not
        {0xF9, 59, "02/28/00"},
        {0xF9, 61, "03/01/00"},
        {0xF9, 73050, "12/31/99"}, // 2099, the last day 1-2-3 shows
        {0xF9, -1, nullptr},       // 1-2-3 shows asterisks
        {0xF9, 36000, nullptr},    // used by B15
        {0xF9, 36001, nullptr},    // used by B16's range
    };
    wk1_builder w;
    unsigned row = 0;
    for (const date_case& d : cases)
        w.number(0, row++, d.value, d.format);
    w.formula(1, 14, 36001, LotusRef(-1, 0) + LotusNum(1) + "\x09");
    w.formula(1, 15, 36001,
              "\x02" + LotusRef(-1, -1).substr(1) + LotusRef(-1, 0).substr(1) + "\x50\x01");
    // A formula that gives a date stays a formula.
    w.formula(2, 0, 36001, LotusRef(-2, 14) + LotusNum(1) + "\x09", 0xF9);
    converted_sheet c = ConvertSheet(w);
    EXPECT_EQ(c.run.status, 0);
    EXPECT_EQ(c.run.err, "wk12asp: 13 dates or times written as the labels 1-2-3 showed; "
                         "3 dates or times kept as numbers (formulas use or compute them)\n");
    ASSERT_EQ(c.sheet.fault, "");
    for (unsigned r = 0; r < std::size(cases); ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1));
        const asp_cell& cell = c.sheet.cells[{r + 1, 0}];
        if (cases[r].shows) {
            EXPECT_EQ(cell.kind, 'L');
            EXPECT_EQ(cell.text, cases[r].shows);
            EXPECT_EQ(cell.flags & 7, 3) << "right-aligned, as 1-2-3 shows numbers";
        } else {
            EXPECT_EQ(cell.kind, 'N');
            EXPECT_EQ(cell.value, cases[r].value);
        }
    }
    EXPECT_EQ(c.sheet.cells[cell_key(1, 2)].kind, 'F');
}

TEST(Wk12asp, FormulasGivingTextKeepTheirTextEitherWay) {
    // B1 @IF(A1>1,"big","small") gave "big": a formula with a text result;
    // C1 @LEFT("abc",1) gave "a": AppleWorks has no @LEFT, so a label.
    wk1_builder w;
    w.number(0, 0, 2);
    w.formula(1, 0, 0,
              LotusRef(-1, 0) + LotusNum(1) + "\x13" + LotusText("big") + LotusText("small") +
                  "\x3B")
        .text_result(1, 0, "big");
    w.formula(2, 0, 0, LotusText("abc") + LotusNum(1) + "\x68").text_result(2, 0, "a");
    converted_sheet c = ConvertSheet(w);
    EXPECT_EQ(c.run.status, 0);
    EXPECT_EQ(c.run.err, "wk12asp: 1 formula AppleWorks cannot express kept as its last value; "
                         "1 of them with a text result, kept as a label\n");
    ASSERT_EQ(c.sheet.fault, "");
    const asp_cell& b1 = c.sheet.cells[{1, 1}];
    EXPECT_EQ(b1.kind, 'T');
    EXPECT_EQ(b1.text, "big");
    EXPECT_EQ(b1.tokens, "\xE2\xF9" + Ref(-1, 0) + "\xF0" + Num(1) + "\xF2" + Str("big") + "\xF2" +
                             Str("small") + "\xF4");
    const asp_cell& c1 = c.sheet.cells[{1, 2}];
    EXPECT_EQ(c1.kind, 'L');
    EXPECT_EQ(c1.text, "a");
}

TEST(Wk12asp, ProtectionAndTheBlankTest) {
    // Protection on; A1 open, B1 protected, C1 an open label; D1
    // @CELL("type",A1)="b" is @IsBlank(A1), "b"=@CELL("TYPE",A1) too;
    // @CELL("width",A1)="b" and a bare @CELL("type",A1) are not.
    wk1_builder w;
    w.record(0x24, "\x01");
    w.number(0, 0, 1, 0x71).number(1, 0, 2, 0xF1);
    w.record(15, std::string("\x7F\x02\x00\x00\x00'open", 10) + '\0');
    std::string type = LotusText("type"), a1 = LotusRef(-3, 0), b = LotusText("b");
    w.formula(3, 0, 0, type + a1 + "\x6C" + b + "\x0E", 0x71);
    w.formula(4, 0, 0, b + LotusText("TYPE") + LotusRef(-4, 0) + "\x6C\x0E");
    w.formula(5, 0, 0, LotusText("width") + LotusRef(-5, 0) + "\x6C" + b + "\x0E");
    w.formula(6, 0, 0, type + LotusRef(-6, 0) + "\x6C");
    converted_sheet c = ConvertSheet(w);
    EXPECT_EQ(c.run.status, 0);
    EXPECT_EQ(c.run.err,
              "wk12asp: 2 formulas AppleWorks cannot express kept as their last values\n");
    ASSERT_EQ(c.sheet.fault, "");
    EXPECT_EQ(c.sheet.header[213], 1);
    auto cell = [&](unsigned col) { return c.sheet.cells[{1, col}]; };
    EXPECT_EQ(cell(0).flags & 0x18, 0);
    EXPECT_EQ(cell(1).flags & 0x18, 0x18);
    EXPECT_EQ(cell(2).flags & 0x18, 0);
    EXPECT_EQ(cell(2).text, "open");
    EXPECT_EQ(cell(3).tokens, "\xC6\xF9" + Ref(-3, 0) + "\xF4");
    EXPECT_EQ(cell(3).flags & 0x18, 0);
    EXPECT_EQ(cell(4).tokens, "\xC6\xF9" + Ref(-4, 0) + "\xF4");
    EXPECT_EQ(cell(5).kind, 'N');
    EXPECT_EQ(cell(6).kind, 'N');
}

TEST(Wk12asp, CommandLine) {
    run_result help = RunProgram(Wk12asp, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: wk12asp [-f] SOURCE TARGET\n", 0), 0u);
    EXPECT_EQ(RunProgram(Wk12asp, {"--version"}).out.rfind("wk12asp (Bivert) 1.0\n", 0), 0u);
    EXPECT_EQ(RunProgram(Wk12asp, {"a", "b", "c"}).status, 2);
}

} // namespace
