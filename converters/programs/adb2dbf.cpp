// SPDX-License-Identifier: MIT
// adb2dbf SOURCE TARGET: an AppleWorks data base to a dBase III file.
#include "conversions/convert_db.h"
#include "support/command_line.h"

namespace {

// Hands one conversion to the shared command-line runner: main passes the adb2dbf record to
// run_converter, and Convert, in the record's last place, forwards source and sink to adb_to_dbf.
// The note buffer and its size stay unnamed because Convert writes nothing there, so the result
// goes back without a remark.
conv::result Convert(conv::byte_source& in, conv::byte_sink& out, char*, std::size_t) {
    return conv::adb_to_dbf(in, out);
}

// The limits of 128 categories and 4000 bytes a record are only described in this text; Convert
// tests neither, so a change to them in the conversion has to be repeated here.
constexpr conv::converter adb2dbf{
    "adb2dbf",
    "Converts an AppleWorks data base file (versions 1 to 5) to a dBase III file (.dbf).\n"
    "TARGET is put in place only when the conversion succeeds.",
    "Each category becomes a field, in category order; names become dBase names (up to 10\n"
    "letters, digits and underscores, upper case, each unlike the others). Every record\n"
    "is written in file order, values with their blanks trimmed. A category whose values\n"
    "are all dates with a known year becomes a date field (D), one whose values are all\n"
    "numbers a numeric field (N) with the decimals they need, any other a character field\n"
    "(C) as wide as its longest value. Dates elsewhere are written YYYYMMDD (0000MMDD when\n"
    "AppleWorks does not know the year, 19YY for two-digit years) and times HH:MM.\n"
    "A data base of more than 128 categories, or of records longer than 4000 bytes, is\n"
    "refused, since dBase III cannot hold it.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    Convert,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(adb2dbf, argc, argv);
}
