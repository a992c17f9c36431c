// wk12asp SOURCE TARGET: a Lotus 1-2-3 worksheet to an AppleWorks spreadsheet.
#include <cstdio>
#include <cstring>

#include "conversions/convert_sheet.h"
#include "support/command_line.h"

namespace {

// Appends "; " and one remark to the note.
void Remark(char* note, std::size_t size, std::uint64_t count, const char* one, const char* many) {
    if (count == 0) return;
    std::size_t used = std::strlen(note);
    if (used + 3 >= size) return;
    std::snprintf(note + used, size - used, "%s%llu %s", used ? "; " : "",
                  static_cast<unsigned long long>(count), count == 1 ? one : many);
}

conv::result Convert(conv::byte_source& in, conv::byte_sink& out, char* note,
                     std::size_t note_size) {
    conv::sheet_census census;
    conv::sheet_result r = conv::wk1_to_asp(in, out, &census);
    if (r.code == conv::sheet_status::write_failed) return {conv::status::write_failed};
    if (!r.ok()) {
        conv::describe(r, note, note_size);
        return {conv::status::refused};
    }
    Remark(note, note_size, census.kept_as_values,
           "formula AppleWorks cannot express kept as its last value",
           "formulas AppleWorks cannot express kept as their last values");
    Remark(note, note_size, census.shortened_labels,
           "label cut to the 126 characters AppleWorks holds",
           "labels cut to the 126 characters AppleWorks holds");
    Remark(note, note_size, census.replaced, "character outside ASCII replaced by '?'",
           "characters outside ASCII replaced by '?'");
    return {};
}

constexpr conv::converter wk12asp{
    "wk12asp",
    "Converts a Lotus 1-2-3 worksheet (release 1A .WKS or release 2 .WK1) to an AppleWorks\n"
    "spreadsheet. An existing TARGET is replaced only when the conversion succeeds.",
    "Labels keep their alignment, \\ labels of one character become repeated labels,\n"
    "numbers keep their value and format, and columns their widths (columns A to DW\n"
    "and rows 1 to 999, as AppleWorks has; a cell beyond them is refused). Formulas\n"
    "become AppleWorks formulas with their last value wherever AppleWorks has the same\n"
    "operators and functions, grouped so that AppleWorks, which works from left to\n"
    "right, gives the same result; the others keep their value, and how many did is\n"
    "reported. The file says it needs AppleWorks 3.0 only when a formula gives text or\n"
    "uses what 3.0 brought; otherwise AppleWorks 1 to 5 open it.\n\n"
    "Exit status: 0 when TARGET was written, 1 when the conversion failed, 2 for wrong\n"
    "arguments.\n",
    Convert,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(wk12asp, argc, argv);
}
