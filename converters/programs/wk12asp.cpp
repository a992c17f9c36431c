// SPDX-License-Identifier: MIT
// wk12asp SOURCE TARGET: a Lotus 1-2-3 worksheet to an AppleWorks spreadsheet.
#include <cstdio>

#include "conversions/convert_sheet.h"
#include "support/command_line.h"

namespace {

// Runs wk1_to_asp, sorts its outcome into written, refused or failed to write, and reports what
// the worksheet lost on the way. The census filled during the conversion is read only after both
// failure tests, so the counts of a conversion that stopped are not reported. The remarks share
// one note buffer and go from formulas to dates, labels and characters. main starts it all by
// giving the wk12asp record to run_converter.
conv::result Convert(conv::byte_source& in, conv::byte_sink& out, char* note,
                     std::size_t note_size) {
    conv::sheet_census census;
    conv::sheet_result r = conv::wk1_to_asp(in, out, &census);
    // This status needs its own test ahead of r.ok(), because the branch below reports whatever
    // reaches it as refused and describes it in the note.
    if (r.code == conv::sheet_status::write_failed) return {conv::status::write_failed};
    if (!r.ok()) {
        conv::describe(r, note, note_size);
        return {conv::status::refused};
    }
    // Each formula kept as a value is counted under its cause.
    std::uint64_t inexpressible =
        census.kept_as_values - census.unreadable_formulas - census.long_formulas;
    // The count is what remains of the kept formulas: 7 kept, 1 unreadable and 2 too long leave 4.
    // It holds only while each formula counts under a single cause, as the unsigned difference
    // would wrap below zero.
    conv::remark(note, note_size, inexpressible,
                 "formula AppleWorks cannot express kept as its last value",
                 "formulas AppleWorks cannot express kept as their last values");
    conv::remark(note, note_size, census.long_formulas,
                 "formula too long for an AppleWorks cell kept as its last value",
                 "formulas too long for an AppleWorks cell kept as their last values");
    conv::remark(note, note_size, census.unreadable_formulas,
                 "formula whose 1-2-3 code could not be read kept as its last value",
                 "formulas whose 1-2-3 code could not be read kept as their last values");
    // Counts some of the formulas already reported, not further ones, so it has to follow the
    // three formula remarks and come before the dates, or "of them" would refer to the wrong
    // thing.
    conv::remark(note, note_size, census.kept_as_labels,
                 "of them with a text result, kept as a label",
                 "of them with text results, kept as labels");
    // Dates fall under two counts: this one for those turned into labels, the next for those left
    // as numbers because a formula uses or computes them.
    conv::remark(note, note_size, census.date_labels,
                 "date or time written as the label 1-2-3 showed",
                 "dates or times written as the labels 1-2-3 showed");
    conv::remark(note, note_size, census.dates_kept,
                 "date or time kept as its number (formulas use or compute it)",
                 "dates or times kept as numbers (formulas use or compute them)");
    // The 126 is written into both wordings, so a change to the length at which the conversion
    // cuts labels has to be made here as well.
    conv::remark(note, note_size, census.shortened_labels,
                 "label cut to the 126 characters AppleWorks holds",
                 "labels cut to the 126 characters AppleWorks holds");
    // The '?' is spelled out here, while txt2awp prints conv::Text_stand_in; changing that
    // constant would leave this wording as it is.
    conv::remark(note, note_size, census.replaced, "character outside ASCII replaced by '?'",
                 "characters outside ASCII replaced by '?'");
    conv::remark(note, note_size, census.control_codes,
                 "ASCII control code (such as @CHAR(13), a carriage return) replaced by '?'",
                 "ASCII control codes (such as @CHAR(13), a carriage return) replaced by '?'");
    // Formulas kept as values, cut labels and replaced characters are reported but do not make the
    // conversion a refusal.
    return {};
}

constexpr conv::converter wk12asp{
    "wk12asp",
    "Converts a Lotus 1-2-3 worksheet (release 1A .WKS or release 2 .WK1) to an AppleWorks\n"
    "spreadsheet. TARGET is put in place only when the conversion succeeds.",
    "Labels keep their alignment, \\ labels of one character become repeated labels,\n"
    "numbers keep their value and format, and columns their widths (columns A to DW\n"
    "and rows 1 to 999, as AppleWorks has; a cell beyond them is refused). Formulas\n"
    "become AppleWorks formulas with their last value wherever AppleWorks has the same\n"
    "operators and functions, grouped so that AppleWorks, which works from left to\n"
    "right, gives the same result; the others keep their value, and how many did is\n"
    "reported. The file says it needs AppleWorks 3.0 only when a formula gives text or\n"
    "uses what 3.0 brought; otherwise AppleWorks 1 to 5 open it. AppleWorks has no\n"
    "date formats: a date or time no formula uses becomes the label 1-2-3 showed\n"
    "(07/03/96), one that formulas use keeps its number. Cell protection is kept.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    Convert,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(wk12asp, argc, argv);
}
