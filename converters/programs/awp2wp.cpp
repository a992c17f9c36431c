// SPDX-License-Identifier: MIT
// awp2wp SOURCE TARGET: an AppleWorks word processor file to a WordPerfect 5.1 document.
#include "conversions/doc_program.h"

namespace {

// Describes a conversion in one constant record and leaves the work to run_converter, which main
// calls with it. No Convert function is needed here: convert_noting_replaced, instantiated with
// awp_to_wp at compile time, fills the last place.
constexpr conv::converter awp2wp{
    "awp2wp",
    "Converts an AppleWorks word processor file (versions 1 to 5) to a WordPerfect 5.1\n"
    "document. TARGET is put in place only when the conversion succeeds.",
    "The text is the text awp2txt gives. Each AppleWorks paragraph becomes a paragraph\n"
    "ended by a hard return (the lines of a centred one joined again), an empty line an\n"
    "empty paragraph and a new-page command a hard page. Tabs become tab codes, sticky\n"
    "spaces hard spaces; bold, underline, superscript and subscript are kept, and so are\n"
    "centred, right-justified and justified paragraphs. Margins, fonts, spacing and the\n"
    "date, time and page-number codes are dropped; AppleWorks 5 inverse characters\n"
    "become plain ones and MouseText glyphs '*'.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    conv::convert_noting_replaced<conv::awp_to_wp>,
};

} // namespace

// The value returned here becomes the exit status of the process, so it has to agree with the 0, 1
// and 2 the help text promises.
int main(int argc, char** argv) {
    return conv::run_converter(awp2wp, argc, argv);
}
