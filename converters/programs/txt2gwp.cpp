// SPDX-License-Identifier: MIT
// txt2gwp SOURCE TARGET: an ASCII text file to an Apple ][ text file.
#include "conversions/doc_program.h"

namespace {

// Makes text_to_gwp a command by naming it as the template argument of convert_noting_replaced in
// the record that main hands to run_converter. The template argument is the only link to the
// conversion, so the help text has to be kept in step with it by hand.
constexpr conv::converter txt2gwp{
    "txt2gwp",
    "Converts an ASCII text file to an Apple ][ text file (for a ProDOS TXT file or a\n"
    "DOS 3.3 text file). TARGET is put in place only when the conversion\n"
    "succeeds.",
    "Each line (ended by CR LF, LF or CR) becomes a line ended by CR, in 7-bit ASCII\n"
    "with bit 7 clear. Tabs are expanded to stops every 8 columns. Characters outside\n"
    "printable ASCII are replaced by '?' (a UTF-8 character counts as one), and their\n"
    "number is reported.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    conv::convert_noting_replaced<conv::text_to_gwp>,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(txt2gwp, argc, argv);
}
