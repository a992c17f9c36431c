// SPDX-License-Identifier: MIT
// wp2gwp SOURCE TARGET: a WordPerfect 4.2, 5.0 or 5.1 document to an Apple ][ text file.
#include "conversions/doc_program.h"

namespace {

// Ties the program's name and descriptive texts to the conversion wp_to_gwp in one constant
// record, which main passes to run_converter with the arguments.
constexpr conv::converter wp2gwp{
    "wp2gwp",
    "Converts a WordPerfect 4.2, 5.0 or 5.1 document to an Apple ][ text file (for a\n"
    "ProDOS TXT file or a DOS 3.3 text file). TARGET is put in place only when\n"
    "the conversion succeeds.",
    "Each paragraph (ended by a hard return) becomes one line ended by CR, in 7-bit\n"
    "ASCII with bit 7 clear. Tabs and indents become blanks to stops every 8 columns.\n"
    "Styles, alignment, page breaks and every other code are dropped; characters\n"
    "outside ASCII become '?' and are counted.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    conv::convert_noting_replaced<conv::wp_to_gwp>,
};

} // namespace

// Whatever run_converter returns is the exit status, so its values have to agree with the 0, 1 and
// 2 listed in the text above.
int main(int argc, char** argv) {
    return conv::run_converter(wp2gwp, argc, argv);
}
