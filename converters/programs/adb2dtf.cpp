// SPDX-License-Identifier: MIT
// adb2dtf SOURCE TARGET: an AppleWorks data base to a delimited ASCII file.
#include "conversions/convert_db.h"
#include "support/command_line.h"

namespace {

// Wires adb_to_dtf to the command line: main gives run_converter the adb2dtf record, whose last
// entry, Convert, passes source and sink straight on and returns the result unchanged. Its two
// note parameters are unnamed since it has nothing to report.
conv::result Convert(conv::byte_source& in, conv::byte_sink& out, char*, std::size_t) {
    return conv::adb_to_dtf(in, out);
}

// Neighbouring literals join into one string, so the comma after "succeeds." is what parts the
// short description from the details; without it both would merge and Convert would move up a
// place.
constexpr conv::converter adb2dtf{
    "adb2dtf",
    "Converts an AppleWorks data base file (versions 1 to 5) to a delimited ASCII file\n"
    "(.dtf). TARGET is put in place only when the conversion succeeds.",
    "The dialect: comma-separated values as RFC 4180 has them, which dBase (APPEND FROM\n"
    "... DELIMITED) and spreadsheets read. The first line holds the category names, then\n"
    "each record is one line, in file order; every line ends with CR LF. Every field is\n"
    "in double quotes, numbers and empty fields too, and a quote inside a value is\n"
    "doubled (\"\"). Values have their blanks trimmed; dates are written YYYYMMDD (0000MMDD\n"
    "when AppleWorks does not know the year, 19YY for two-digit years) and times HH:MM.\n"
    "The text is 7-bit ASCII.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    Convert,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(adb2dtf, argc, argv);
}
