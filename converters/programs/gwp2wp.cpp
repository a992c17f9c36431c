// SPDX-License-Identifier: MIT
// gwp2wp SOURCE TARGET: an Apple ][ text file to a WordPerfect 5.1 document.
#include "conversions/doc_program.h"

namespace {

// Offers gwp_to_wp on the command line with nothing but a record and a call: main gives the record
// to run_converter, and convert_noting_replaced is instantiated with the conversion. The input
// rules in the text, such as one control code in 20 bytes, are repeated from gwp2txt and have to
// stay in step with it.
constexpr conv::converter gwp2wp{
    "gwp2wp",
    "Converts an Apple ][ text file (a ProDOS TXT file or a DOS 3.3 text file) to a\n"
    "WordPerfect 5.1 document. TARGET is put in place only when the conversion\n"
    "succeeds.",
    "Bit 7 of every byte is cleared. Each line, ended by CR (or LF, or CR LF), becomes a\n"
    "left-aligned paragraph ended by a hard return; tabs become tab codes and NUL bytes\n"
    "after a line end (the padding of DOS 3.3 files) are dropped. Other control codes\n"
    "are replaced by '?' and counted; a file with more than one in 20 bytes is not\n"
    "taken for text and is refused.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    conv::convert_noting_replaced<conv::gwp_to_wp>,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(gwp2wp, argc, argv);
}
