// SPDX-License-Identifier: MIT
// gwp2txt SOURCE TARGET: an Apple ][ text file to ASCII text for MS-DOS.
#include "conversions/doc_program.h"

namespace {

// Presents gwp_to_text as a command: the record holds the name, the help texts and
// convert_noting_replaced instantiated for this conversion, and main passes it to run_converter.
// By the limit the text gives, a file of 100 bytes may hold 5 control codes, while a sixth makes
// it refused.
constexpr conv::converter gwp2txt{
    "gwp2txt",
    "Converts an Apple ][ text file (a ProDOS TXT file or a DOS 3.3 text file) to an\n"
    "ASCII text file for MS-DOS programs. TARGET is put in place only when the\n"
    "conversion succeeds.",
    "Bit 7 of every byte is cleared, so text saved with it set or clear reads the same.\n"
    "Each line, ended by CR (or LF, or CR LF), becomes a line ended by CR LF; tabs are\n"
    "kept and NUL bytes after a line end (the padding of DOS 3.3 files) dropped. Other\n"
    "control codes are replaced by '?' and counted; a file with more than one in 20\n"
    "bytes is not taken for text and is refused.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    conv::convert_noting_replaced<conv::gwp_to_text>,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(gwp2txt, argc, argv);
}
