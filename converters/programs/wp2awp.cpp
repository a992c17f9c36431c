// SPDX-License-Identifier: MIT
// wp2awp SOURCE TARGET: a WordPerfect 4.2, 5.0 or 5.1 document to an AppleWorks word processor
// file.
#include "conversions/doc_program.h"

namespace {

// Describes one command-line program as a constant record: its name, the texts about it and the
// conversion function, convert_noting_replaced instantiated with wp_to_awp. The main function
// passes this record and the arguments to run_converter and holds no logic of its own, so wording
// and conversion are both changed here.
constexpr conv::converter wp2awp{
    "wp2awp",
    "Converts a WordPerfect 4.2, 5.0 or 5.1 document to an AppleWorks word processor\n"
    "file that AppleWorks 1.x to 5 can open. TARGET is put in place only when\n"
    "the conversion succeeds.",
    "Each paragraph (ended by a hard return) becomes an AppleWorks paragraph, wrapped at\n"
    "blanks into lines of at most 60 characters; a hard page becomes a new-page command.\n"
    "Bold, underline, superscript and subscript are kept, and centred and justified\n"
    "paragraphs; flush-right ones are left-aligned, since that needs AppleWorks 3.0.\n"
    "Tabs and indents become blanks to stops every 8 columns. Fonts, margins, headers,\n"
    "footnotes and the other codes are skipped; characters outside ASCII become '?'\n"
    "and are counted.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    conv::convert_noting_replaced<conv::wp_to_awp>,
};

} // namespace

// The result becomes the exit status, for which the text above promises 0, 1 or 2.
int main(int argc, char** argv) {
    return conv::run_converter(wp2awp, argc, argv);
}
