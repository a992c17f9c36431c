// SPDX-License-Identifier: MIT
// asp2wk1 SOURCE TARGET: an AppleWorks spreadsheet to a Lotus 1-2-3 worksheet.
#include <cstdio>

#include "conversions/convert_sheet.h"
#include "support/command_line.h"

namespace {

// Runs asp_to_wk1 and turns its outcome into what the command line reports. Convert gives the
// conversion a census to fill, maps its status to a plain result, and on success passes the counts
// with their wording to conv::remark. main only hands the asp2wk1 record, with Convert in its last
// place, to run_converter.
conv::result Convert(conv::byte_source& in, conv::byte_sink& out, char* note,
                     std::size_t note_size) {
    conv::sheet_census census;
    conv::sheet_result r = conv::asp_to_wk1(in, out, &census);
    // Tested before r.ok(), so that a failed write goes back as write_failed and leaves the note
    // untouched; the other failures are described in the note and go back as refused.
    if (r.code == conv::sheet_status::write_failed) return {conv::status::write_failed};
    if (!r.ok()) {
        conv::describe(r, note, note_size);
        return {conv::status::refused};
    }
    // Each formula kept as a value is counted under its cause.
    std::uint64_t inexpressible =
        census.kept_as_values - census.unreadable_formulas - census.long_formulas;
    // With 10 formulas kept as values, 2 unreadable and 3 too long, 5 are inexpressible. The
    // subtraction is unsigned, so the two causes must be separate parts of the total: an overlap
    // could wrap it to a huge count.
    conv::remark(note, note_size, inexpressible,
                 "formula 1-2-3 cannot express kept as its last value",
                 "formulas 1-2-3 cannot express kept as their last values");
    conv::remark(note, note_size, census.long_formulas,
                 "formula too long for 1-2-3 kept as its last value",
                 "formulas too long for 1-2-3 kept as their last values");
    conv::remark(note, note_size, census.unreadable_formulas,
                 "formula whose AppleWorks tokens could not be read kept as its last value",
                 "formulas whose AppleWorks tokens could not be read kept as their last values");
    // "Of them" points back to the formulas of the remarks above, so this call has to stay after
    // those three.
    conv::remark(note, note_size, census.kept_as_labels,
                 "of them with a text result, kept as a label",
                 "of them with text results, kept as labels");
    return {};
}

constexpr conv::converter asp2wk1{
    "asp2wk1",
    "Converts an AppleWorks spreadsheet (versions 1 to 5) to a Lotus 1-2-3 release 2\n"
    "worksheet (.WK1). TARGET is put in place only when the conversion succeeds.",
    "Labels keep their alignment (' left, \" right, ^ centred), repeated-character labels\n"
    "become \\ labels, numbers keep their value and format, and columns their widths.\n"
    "Formulas become 1-2-3 formulas with their last calculated value wherever 1-2-3 has\n"
    "the same operators and functions; AppleWorks works a formula out from left to\n"
    "right, so the 1-2-3 formula is grouped to give the same result. A formula 1-2-3\n"
    "cannot express keeps its last value as a number (or its text as a label), and how\n"
    "many did is reported, with the cause. @IsBlank(X) becomes @CELL(\"type\",X)=\"b\".\n"
    "Cell protection is kept: a cell that takes neither labels nor values is protected.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    Convert,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(asp2wk1, argc, argv);
}
