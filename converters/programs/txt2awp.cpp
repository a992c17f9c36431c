// SPDX-License-Identifier: MIT
// txt2awp SOURCE TARGET: an ASCII text file to an AppleWorks word processor file.
#include <cstdio>

#include "conversions/convert_awp.h"
#include "support/command_line.h"

namespace {

// Runs text_to_awp with a census and words the one remark it may need itself, where other
// converters leave that to a helper. main passes the txt2awp record to run_converter, and Convert
// returns the conversion's own result whether or not it wrote a note.
conv::result Convert(conv::byte_source& in, conv::byte_sink& out, char* note,
                     std::size_t note_size) {
    conv::text_census census;
    conv::result r = conv::text_to_awp(in, out, &census);
    // A failed conversion or a count of 0 leaves the note as it was. One replacement gives "1
    // character outside", three give "3 characters outside". snprintf cuts the text to note_size,
    // and the cast makes the count match %llu whatever its own type.
    if (r.ok() && census.replaced > 0)
        std::snprintf(note, note_size, "%llu character%s outside ASCII replaced by '%c'",
                      static_cast<unsigned long long>(census.replaced),
                      census.replaced == 1 ? "" : "s", conv::Text_stand_in);
    return r;
}

constexpr conv::converter txt2awp{
    "txt2awp",
    "Converts an ASCII text file to an AppleWorks word processor file that AppleWorks 1.x\n"
    "to 5 can open. TARGET is put in place only when the conversion succeeds.",
    "Each line of the text (ended by CR LF, LF or CR) becomes a paragraph, wrapped at\n"
    "blanks into lines of at most 60 characters; an empty line stays an empty line.\n"
    "Tabs are expanded to stops every 8 columns. Characters outside printable ASCII are\n"
    "replaced by '?', and their number is reported.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    Convert,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(txt2awp, argc, argv);
}
