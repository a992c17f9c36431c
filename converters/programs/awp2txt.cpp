// SPDX-License-Identifier: MIT
// awp2txt SOURCE TARGET: an AppleWorks word processor file to ASCII text.
#include "conversions/convert_awp.h"
#include "support/command_line.h"

namespace {

// Connects awp_to_text with the command-line runner: run_converter receives the awp2txt record
// from main, and Convert in that record forwards source and sink. What the conversion drops or
// replaces is told only in the help text, since Convert ignores the note buffer.
conv::result Convert(conv::byte_source& in, conv::byte_sink& out, char*, std::size_t) {
    return conv::awp_to_text(in, out);
}

// The text of awp2wp refers to the output described here, so a change to these rules alters the
// meaning of that text too.
constexpr conv::converter awp2txt{
    "awp2txt",
    "Converts an AppleWorks word processor file (versions 1 to 5) to an ASCII text file\n"
    "for MS-DOS programs. TARGET is put in place only when the conversion succeeds.",
    "Each paragraph becomes one line, ended by CR LF; an empty AppleWorks line becomes an\n"
    "empty line and a new-page command a form feed. Tabs become the blanks they cover;\n"
    "centred and right-justified lines keep their place with leading blanks. Bold,\n"
    "underline, fonts, margins and the date, time and page-number codes are dropped.\n"
    "AppleWorks 5 inverse characters become plain ones and MouseText glyphs '*'.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    Convert,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(awp2txt, argc, argv);
}
