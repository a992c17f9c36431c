// SPDX-License-Identifier: MIT
// dbf2adb SOURCE TARGET: a dBase file to an AppleWorks data base.
#include "conversions/db_notes.h"
#include "support/command_line.h"

namespace {

// Joins dbf_to_adb to the command line through convert_noting, which gets the conversion as an
// ordinary argument along with the streams, the note buffer and its size. Its result goes back
// unchanged to the caller of Convert, which main makes reachable by passing the dbf2adb record to
// run_converter. dtf2adb uses the same helper with its own conversion.
conv::result Convert(conv::byte_source& in, conv::byte_sink& out, char* note,
                     std::size_t note_size) {
    return conv::convert_noting(conv::dbf_to_adb, in, out, note, note_size);
}

// The 30 categories and 127 characters named here are words only, as Convert checks no limit. Both
// also stand in the text of dtf2adb, so the two texts have to change together.
constexpr conv::converter dbf2adb{
    "dbf2adb",
    "Converts a dBase III file (.dbf; also later dBase and FoxPro files of the same layout)\n"
    "to an AppleWorks data base file that AppleWorks 3.0 opens. TARGET is put in\n"
    "place only when the conversion succeeds.",
    "Each field becomes a category, named as the field; memo fields are left out, which\n"
    "is said on standard error. AppleWorks holds at most 30 categories: a file with more\n"
    "fields is refused. Records marked deleted are left out; the others keep their order.\n"
    "Values become text with their blanks trimmed, at most 127 characters. Date fields\n"
    "become AppleWorks dates (two-digit years for 1901-1999, as AppleWorks 3.0 writes\n"
    "them; other years with four digits, as AppleWorks 5 writes them), and so do\n"
    "character fields whose every value is a date written YYYYMMDD; character fields whose\n"
    "every value is a time HH:MM become AppleWorks times. Characters outside 7-bit ASCII\n"
    "become '?', and their number is reported.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    Convert,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(dbf2adb, argc, argv);
}
