// SPDX-License-Identifier: MIT
#include "sheet_support.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support.h"

namespace convtest {

namespace {

std::string Word(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}

std::string DoubleBytes(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    std::string s;
    for (int i = 0; i < 8; ++i, bits >>= 8)
        s += static_cast<char>(bits & 0xFF);
    return s;
}

double ReadDouble(const std::string& s, std::size_t at) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | static_cast<unsigned char>(s[at + i]);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

unsigned ReadWord(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

} // namespace

std::string Ref(int col, int row) {
    return std::string("\xFE") + static_cast<char>(col) + Word(static_cast<unsigned>(row) & 0xFFFF);
}
std::string Num(double value) {
    return "\xFD" + DoubleBytes(value);
}
std::string Str(std::string_view text) {
    return std::string("\xFF") + static_cast<char>(text.size()) + std::string(text);
}
std::string Range(int col1, int row1, int col2, int row2) {
    return Ref(col1, row1) + "\xFC" + Ref(col2, row2);
}

asp_builder::asp_builder(unsigned min_version) : header(300, '\0') {
    for (int i = 4; i <= 130; ++i)
        header[i] = 9;
    header[131] = 'R';
    header[132] = 'A';
    header[136] = '1';
    header[138] = 2;
    header[139] = 6;
    header[242] = static_cast<char>(min_version);
    if (min_version) header += "\x1E\x7F";
}

asp_builder& asp_builder::width(unsigned col, unsigned char w) {
    header[4 + col] = static_cast<char>(w);
    return *this;
}

void asp_builder::close_row() {
    if (!open_) return;
    row_ += '\xFF';
    rows_ += Word(static_cast<unsigned>(row_.size())) + row_;
    row_.clear();
    open_ = false;
}

asp_builder& asp_builder::row(unsigned number) {
    close_row();
    row_ = Word(number);
    open_ = true;
    return *this;
}

asp_builder& asp_builder::skip(unsigned columns) {
    row_ += static_cast<char>(0x80 + columns);
    return *this;
}

asp_builder& asp_builder::entry(std::string_view bytes) {
    row_ += static_cast<char>(bytes.size());
    row_ += bytes;
    return *this;
}

asp_builder& asp_builder::label(std::string_view text, unsigned char justify) {
    return entry(std::string(1, static_cast<char>(justify)) + std::string(text));
}

asp_builder& asp_builder::repeat(char c) {
    return entry(std::string("\x21") + c);
}

asp_builder& asp_builder::number(double value, unsigned char format, unsigned char decimals) {
    return entry(std::string(1, static_cast<char>(0xA0 | format)) + static_cast<char>(decimals) +
                 DoubleBytes(value));
}

asp_builder& asp_builder::formula(double value, std::string_view tokens) {
    return entry(std::string("\x81\x80") + DoubleBytes(value) + std::string(tokens));
}

asp_builder& asp_builder::text_formula(std::string_view result, std::string_view tokens) {
    return entry(std::string("\x81\x88") + static_cast<char>(result.size()) + std::string(result) +
                 std::string(tokens));
}

std::string asp_builder::end() {
    close_row();
    return header + rows_ + "\xFF\xFF";
}

wk1_builder::wk1_builder(unsigned version) {
    record(0, Word(version));
}

wk1_builder& wk1_builder::record(unsigned type, const std::string& body) {
    bytes += Word(type) + Word(static_cast<unsigned>(body.size())) + body;
    return *this;
}

namespace {
std::string CellHead(unsigned char format, unsigned col, unsigned row) {
    return std::string(1, static_cast<char>(format)) + Word(col) + Word(row);
}
} // namespace

wk1_builder& wk1_builder::width(unsigned col, unsigned char w) {
    return record(8, Word(col) + static_cast<char>(w));
}
wk1_builder& wk1_builder::label(unsigned col, unsigned row, const std::string& text) {
    return record(15, CellHead(0xFF, col, row) + text + '\0');
}
wk1_builder& wk1_builder::number(unsigned col, unsigned row, double value, unsigned char format) {
    return record(14, CellHead(format, col, row) + DoubleBytes(value));
}
wk1_builder& wk1_builder::integer(unsigned col, unsigned row, int value) {
    return record(13, CellHead(0xFF, col, row) + Word(static_cast<unsigned>(value) & 0xFFFF));
}
wk1_builder& wk1_builder::formula(unsigned col, unsigned row, double value, const std::string& code,
                                  unsigned char format) {
    std::string all = code + '\x03';
    return record(16, CellHead(format, col, row) + DoubleBytes(value) +
                          Word(static_cast<unsigned>(all.size())) + all);
}
wk1_builder& wk1_builder::text_result(unsigned col, unsigned row, const std::string& text) {
    return record(0x33, CellHead(0xFF, col, row) + text + '\0');
}
std::string wk1_builder::end() const {
    return bytes + Word(1) + Word(0);
}

std::string LotusRef(int col, int row, bool short_form) {
    unsigned col_bits = short_form ? 0xFF : 0x3FFF, row_bits = short_form ? 0x1FFF : 0x3FFF;
    return "\x01" + Word(0x8000 | (static_cast<unsigned>(col) & col_bits)) +
           Word(0x8000 | (static_cast<unsigned>(row) & row_bits));
}
std::string LotusText(const std::string& text) {
    return "\x06" + text + '\0';
}
std::string LotusNum(double value) {
    return std::string(1, '\0') + DoubleBytes(value);
}

asp_sheet ReadAsp(const std::string& bytes, bool strict) {
    asp_sheet sheet;
    auto fail = [&](std::size_t at, const std::string& what) {
        sheet.fault = what + " at offset " + std::to_string(at);
        return sheet;
    };
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (bytes.size() < 302) return fail(0, "shorter than the header and the end mark");
    sheet.header = bytes.substr(0, 300);
    unsigned version = byte(242);
    if (version != 0 && version != 30) return fail(242, "version byte");
    if (byte(131) != 'R' && byte(131) != 'C') return fail(131, "recalculation order");
    if (byte(132) != 'A' && byte(132) != 'M') return fail(132, "recalculation frequency");
    std::size_t at = 300 + (version ? 2 : 0);
    bool needs_30 = false;
    unsigned last_row = 0, max_col = 0;
    for (;;) {
        if (at + 2 > bytes.size()) return fail(at, "no end mark");
        unsigned length = ReadWord(bytes, at);
        if (length == 0xFFFF) {
            at += 2;
            break;
        }
        std::size_t end = at + 2 + length;
        if (length < 3 || end > bytes.size()) return fail(at, "row record length");
        unsigned row = ReadWord(bytes, at + 2);
        if (row == 0) return fail(at + 2, "row 0");
        if (strict && (row <= last_row || row > 999)) return fail(at + 2, "row order");
        last_row = row;
        std::size_t p = at + 4;
        unsigned col = 0;
        bool skipped = false, any = false;
        for (;;) {
            if (p >= end) return fail(p, "row without its end byte");
            unsigned char c = byte(p++);
            if (c == 0xFF) {
                if (p != end) return fail(p, "bytes after the end of the row");
                if (strict && (skipped || !any)) return fail(p, "row ends with a skip or is empty");
                break;
            }
            if (c > 0x80) {
                if (strict && skipped) return fail(p - 1, "two skips in a row");
                col += c - 0x80;
                skipped = true;
                continue;
            }
            if (c == 0 || c == 0x80 || p + c > end) return fail(p - 1, "control byte");
            skipped = false;
            any = true;
            std::string e = bytes.substr(p, c);
            p += c;
            asp_cell cell;
            cell.flags = static_cast<unsigned char>(e[0]);
            if (!(cell.flags & 0x80)) {
                if (cell.flags & 0x20) {
                    if (e.size() != 2) return fail(p, "repeated label length");
                    cell.kind = 'R';
                    cell.text = e.substr(1);
                } else {
                    cell.kind = 'L';
                    cell.text = e.substr(1);
                }
            } else {
                if (e.size() < 2) return fail(p, "value entry length");
                cell.second = static_cast<unsigned char>(e[1]);
                if (cell.flags & 0x20) {
                    if (e.size() != 10) return fail(p, "constant length");
                    cell.kind = 'N';
                    cell.value = ReadDouble(e, 2);
                } else if (cell.second & 0x08) {
                    std::size_t n = static_cast<unsigned char>(e[2]);
                    if (e.size() < 3 + n + 1) return fail(p, "value label length");
                    cell.kind = 'T';
                    cell.text = e.substr(3, n);
                    cell.tokens = e.substr(3 + n);
                    needs_30 = true;
                } else {
                    if (e.size() < 11) return fail(p, "formula length");
                    cell.kind = 'F';
                    cell.value = ReadDouble(e, 2);
                    cell.tokens = e.substr(10);
                }
                // The note: a constant's second byte has bits 7-5 clear, a
                // formula's bit 7 set.
                if (strict &&
                    (cell.kind == 'N' ? (cell.second & 0xE0) != 0 : !(cell.second & 0x80)))
                    return fail(p, "second flag byte");
                for (std::size_t i = 0; i < cell.tokens.size(); ++i) {
                    unsigned char t = static_cast<unsigned char>(cell.tokens[i]);
                    if (t == 0xFD) {
                        i += 8;
                    } else if (t == 0xFE) {
                        i += 3;
                    } else if (t == 0xFF) {
                        needs_30 = true;
                        i += 1 + static_cast<unsigned char>(cell.tokens[i + 1]);
                    } else if (t == 0xE0 || t == 0xE7) {
                        i += 3;
                    } else if (t < 0xC0 || t == 0xEB) {
                        return fail(p, "formula token " + std::to_string(t));
                    } else if (t <= 0xD8 || t == 0xE1) {
                        needs_30 = true;
                    }
                    if (i >= cell.tokens.size()) return fail(p, "formula token runs past");
                }
            }
            if (col > max_col) max_col = col;
            sheet.cells[{row, col++}] = cell;
        }
        at = end;
    }
    if (strict) {
        if (at != bytes.size()) return fail(at, "bytes after the end mark");
        if (max_col > 126) return fail(at, "column beyond DW");
        if ((version == 30) != needs_30) return fail(242, "version byte does not match the cells");
        if (version && bytes.substr(300, 2) != "\x1E\x7F") return fail(300, "3.0 dummy word");
        // The fields AppleWorks 3.0 sets in a sheet of one window, others zero.
        static const std::pair<std::size_t, unsigned> fixed[] = {
            {136, '1'}, {137, 0},  {139, 6},  {140, 0},   {141, 1}, {142, 0},   {149, 1},  {150, 0},
            {151, 1},   {152, 2},  {153, 4},  {154, 18},  {155, 0}, {157, 19},  {158, 78}, {160, 0},
            {161, 0},   {215, 80}, {218, 10}, {219, 110}, {222, 6}, {223, 'S'},
        };
        for (auto [offset, value] : fixed)
            if (byte(offset) != value) return fail(offset, "header field");
        // The standard label alignment, and protection on or off.
        if (byte(138) < 2 || byte(138) > 4) return fail(138, "header field");
        if (byte(213) > 1) return fail(213, "header field");
        for (std::size_t i : {0, 1, 2, 3})
            if (byte(i)) return fail(i, "header field");
        for (std::size_t i = 4; i <= 130; ++i)
            if (byte(i) == 0) return fail(i, "column width 0");
        unsigned used = 0, col = 0;
        while (col < 127 && used + byte(4 + col) <= 75)
            used += byte(4 + col++);
        if (byte(156) != col || byte(159) != used) return fail(156, "columns on the screen");
        if (ReadWord(bytes, 133) != last_row) return fail(133, "last row");
        for (std::size_t i = 162; i < 300; ++i)
            if (i != 213 && (i < 215 || i > 223) && i != 242 && byte(i))
                return fail(i, "reserved byte");
    }
    return sheet;
}

std::string csv_table::at(unsigned row, unsigned col) const {
    if (row >= rows.size() || col >= rows[row].size()) return "";
    return rows[row][col];
}

csv_table ParseCsv(const std::string& text) {
    csv_table t;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(field);
            t.rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any) {
        row.push_back(field);
        t.rows.push_back(row);
    }
    return t;
}

bool HaveProgram(const char* path) {
    return ::access(path, X_OK) == 0;
}

csv_table ReadWithWks2csv(const std::string& path, bool formulas) {
    std::vector<std::string> args;
    if (formulas) args.push_back("-F");
    args.push_back(path);
    run_result r = RunProgram(Wks2csv, args);
    EXPECT_EQ(r.status, 0) << "wks2csv " << path << ": " << r.err;
    csv_table t = ParseCsv(r.out);
    // The first line names the columns.
    if (!t.rows.empty()) t.rows.erase(t.rows.begin());
    return t;
}

csv_table ReadWithSsconvert(const std::string& path) {
    scratch_dir dir;
    std::string out = (dir / "sheet.csv").string();
    run_result r = RunProgram(Ssconvert, {"--export-type=Gnumeric_stf:stf_csv", path, out});
    EXPECT_EQ(r.status, 0) << "ssconvert " << path << ": " << r.err;
    return ParseCsv(ReadFile(out));
}

raw_sheet ReadWithWks2raw(const std::string& path) {
    raw_sheet sheet;
    run_result r = RunProgram(Wks2raw, {path});
    EXPECT_EQ(r.status, 0) << "wks2raw " << path << ": " << r.err;
    std::size_t line_start = 0;
    while (line_start < r.out.size()) {
        std::size_t line_end = r.out.find('\n', line_start);
        if (line_end == std::string::npos) line_end = r.out.size();
        std::string line = r.out.substr(line_start, line_end - line_start);
        line_start = line_end + 1;
        // A formula cell names other cells inside its formula, between its
        // own column (first) and row (last).
        auto value = [&](const std::string& key, bool last = false) {
            std::size_t k = last ? line.rfind(key) : line.find(key);
            if (k == std::string::npos) return std::string();
            k += key.size();
            std::size_t e = line.find_first_of(",)", k);
            return line.substr(k, e - k);
        };
        if (line.find("openSheet(") != std::string::npos) {
            // (style:column-width: 24.0000pt, table:number-columns-repeated: 5), ...
            std::size_t k = 0;
            while ((k = line.find("style:column-width: ", k)) != std::string::npos) {
                k += 20;
                unsigned width = static_cast<unsigned>(std::stod(line.substr(k)) / 8 + 0.5);
                std::size_t close = line.find(')', k);
                std::size_t rep = line.find("number-columns-repeated: ", k);
                unsigned count = 1;
                if (rep != std::string::npos && rep < close)
                    count = static_cast<unsigned>(std::stoul(line.substr(rep + 25)));
                sheet.widths.insert(sheet.widths.end(), count, width);
            }
        } else if (line.find("openSheetCell(") != std::string::npos) {
            unsigned col = static_cast<unsigned>(std::stoul(value("librevenge:column: ")));
            unsigned row = static_cast<unsigned>(std::stoul(value("librevenge:row: ", true)));
            sheet.align[{row, col}] = value("fo:text-align: ");
        }
    }
    return sheet;
}

std::string LibwpsRef(unsigned from_col, unsigned from_row, int col, int row) {
    unsigned c = from_col + col;
    std::string name;
    if (c >= 26) name += static_cast<char>('A' + c / 26 - 1);
    name += static_cast<char>('A' + c % 26);
    return name + std::to_string(from_row + row + 1);
}

} // namespace convtest
