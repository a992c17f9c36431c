// SPDX-License-Identifier: MIT
// Helpers for the spreadsheet converter tests: AppleWorks spreadsheets
// built cell by cell, a strict walker of AppleWorks spreadsheet files
// written from the file type note (not the converters' reader), and the
// independent Lotus readers (wks2csv from libwps, ssconvert from gnumeric).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace convtest {

// Formula tokens for asp_builder::formula.
std::string Ref(int col, int row); // an offset from the formula's cell
std::string Num(double value);
std::string Str(std::string_view text); // a 3.0 text constant
std::string Range(int col1, int row1, int col2, int row2);

class asp_builder {
  public:
    explicit asp_builder(unsigned min_version = 0);
    asp_builder& width(unsigned col, unsigned char w);
    asp_builder& row(unsigned number); // begins a row record (ends the one before)
    asp_builder& skip(unsigned columns);
    asp_builder& label(std::string_view text, unsigned char justify = 2);
    asp_builder& repeat(char c);
    asp_builder& number(double value, unsigned char format = 1, unsigned char decimals = 0);
    asp_builder& formula(double value, std::string_view tokens);
    asp_builder& text_formula(std::string_view result, std::string_view tokens);
    asp_builder& entry(std::string_view bytes); // a raw cell entry
    std::string end();

    std::string header;

  private:
    void close_row();
    std::string rows_, row_;
    bool open_ = false;
};

struct asp_cell {
    char kind = 'L'; // L label, R repeated, N number, F formula, T formula with a text result
    unsigned char flags = 0, second = 0;
    std::string text; // label, repeated character, text result
    double value = 0;
    std::string tokens;
};
using cell_key = std::pair<unsigned, unsigned>; // row from 1, column from 0

struct asp_sheet {
    std::string header;
    std::map<cell_key, asp_cell> cells;
    std::string fault; // empty when the walk met nothing wrong
};

// Walks an AppleWorks spreadsheet by the file type note. With `strict`,
// every byte must also be as AppleWorks 3.0 writes a file: the header's
// fields, the version byte (0 unless a cell needs 3.0), rows in order,
// minimal skips, and nothing after the end mark.
asp_sheet ReadAsp(const std::string& bytes, bool strict);

// Lotus worksheets built record by record for the tests.
class wk1_builder {
  public:
    explicit wk1_builder(unsigned version = 0x0406);
    wk1_builder& record(unsigned type, const std::string& body);
    wk1_builder& width(unsigned col, unsigned char w);
    wk1_builder& label(unsigned col, unsigned row, const std::string& text); // with its prefix
    wk1_builder& number(unsigned col, unsigned row, double value, unsigned char format = 0xFF);
    wk1_builder& integer(unsigned col, unsigned row, int value);
    wk1_builder& formula(unsigned col, unsigned row, double value, const std::string& code,
                         unsigned char format = 0xFF);
    wk1_builder& text_result(unsigned col, unsigned row, const std::string& text);
    std::string end() const; // with the end-of-file record
    std::string bytes;
};
// Lotus formula code: a relative cell (offsets sign-extended in 14 bits, as
// 1-2-3 writes them, or with `short_form` the column's in the low byte alone
// and the row's in 13 bits, as other programs do), a number, a text.
std::string LotusRef(int col, int row, bool short_form = false);
std::string LotusText(const std::string& text);
std::string LotusNum(double value);

// A sheet as an independent reader shows it; rows and columns from 0.
struct csv_table {
    std::vector<std::vector<std::string>> rows;
    std::string at(unsigned row, unsigned col) const; // "" outside
};
csv_table ParseCsv(const std::string& text);

// wks2csv's values, or with `formulas` its formula texts; empty rows when
// the reader is missing or fails (the test has said so).
bool HaveProgram(const char* path);
constexpr const char* Wks2csv = "/usr/bin/wks2csv";
constexpr const char* Ssconvert = "/usr/bin/ssconvert";
csv_table ReadWithWks2csv(const std::string& path, bool formulas);
csv_table ReadWithSsconvert(const std::string& path);

// What wks2raw shows of a sheet: the column widths in characters (libwps
// gives 8 points a character) and each cell's alignment ("start", "end",
// "center", or "" when it sets none), by row and column from 0.
struct raw_sheet {
    std::vector<unsigned> widths;
    std::map<cell_key, std::string> align;
};
constexpr const char* Wks2raw = "/usr/bin/wks2raw";
raw_sheet ReadWithWks2raw(const std::string& path);

// A reference as wks2csv prints it in a formula: it shows a relative row one
// below where it points (wks2raw gives the right cell, and ksbase.wk1, made
// by Lotus, shows the same), so the tests state references its way.
std::string LibwpsRef(unsigned from_col, unsigned from_row, int col, int row);

} // namespace convtest
