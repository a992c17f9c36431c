// SPDX-License-Identifier: MIT
// dtf2adb SOURCE TARGET: a delimited ASCII file to an AppleWorks data base.
#include "conversions/db_notes.h"
#include "support/command_line.h"

namespace {

// Passes dtf_to_adb, the streams and the note buffer to convert_noting and returns what comes
// back. main reaches it through the dtf2adb record given to run_converter, so the wording of any
// note is left to the helper.
conv::result Convert(conv::byte_source& in, conv::byte_sink& out, char* note,
                     std::size_t note_size) {
    return conv::convert_noting(conv::dtf_to_adb, in, out, note, note_size);
}

// The separator rule in the text depends on the first line alone and a comma wins: a first line
// A;B has two names parted by the semicolon, while A;B,C has the names A;B and C. Adding a
// separator to the conversion means revising that sentence.
constexpr conv::converter dtf2adb{
    "dtf2adb",
    "Converts a delimited ASCII file (.dtf, comma-separated values) to an AppleWorks data\n"
    "base file that AppleWorks 3.0 opens. TARGET is put in place only when the\n"
    "conversion succeeds.",
    "The first line holds the category names (at most 30 of them, each cut to 20\n"
    "characters), every other line a record. Fields are separated by commas (by tabs or\n"
    "semicolons when the first line has those and no comma), bare or in double quotes,\n"
    "a quote inside a quoted field doubled; lines end with CR LF, LF or CR. This reads\n"
    "what adb2dtf writes, what spreadsheets save as CSV, and what dBase's COPY TO ...\n"
    "DELIMITED writes. Values become text with their blanks trimmed, at most 127\n"
    "characters; a column whose every value is a date written YYYYMMDD becomes AppleWorks\n"
    "dates, one of times HH:MM AppleWorks times. Characters outside 7-bit ASCII become\n"
    "'?', and their number is reported. A line with more fields than there are names is\n"
    "refused.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    Convert,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(dtf2adb, argc, argv);
}
