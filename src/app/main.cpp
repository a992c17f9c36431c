// SPDX-License-Identifier: MIT
// The entry point. The shell itself takes no arguments; --help and
// --version answer without taking the screen, anything else is refused.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "version_notice.h"

namespace {

// The edition's own name: bivert-full is installed beside bivert.
const char* const Program_name = Full_edition ? "bivert-full" : "bivert";

constexpr const char* Usage_text =
    "A two-panel shell that converts files between Apple ][ programs (AppleWorks\n"
    "word processor, data base and spreadsheet, generic word processor text) and\n"
    "MS-DOS programs (dBase III, delimited ASCII, ASCII text, Lotus 1-2-3,\n"
    "WordPerfect). Start it with no argument in the directory you want as its home;\n"
    "it needs a terminal of at least 80x25.\n"
    "\n"
    "Environment: BIVERT_DRIVES maps drive letters to host directories or Apple ][\n"
    "disk images (BIVERT_DRIVES='A=/home/me/work.po;C=/home/me/dos');\n"
    "BIVERT_ESCDELAY sets the milliseconds a lone Esc waits; NO_COLOR asks for\n"
    "monochrome.\n"
    "See bivert(1) for the keys.\n";

const char* const Edition_text =
    Full_edition ? "This is the full edition: it converts every pair of formats it lists.\n"
                 : "This is the demonstration edition: it converts AppleWorks word processor\n"
                   "files to ASCII text and back, and refuses the other pairs it lists;\n"
                   "bivert-full is the full edition.\n";

// What was printed must have reached standard output (a full disk, a
// closed pipe): otherwise say so and fail.
int FinishStandardOutput() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%s: write error on standard output: %s\n", Program_name,
                 std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
            std::printf("Usage: %s [-h | --help | --version]\n%s", Program_name, Usage_text);
            std::fputs(Edition_text, stdout);
            return FinishStandardOutput();
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("%s %s (%s edition)\n%s", Program_name, BIVERT_VERSION,
                        Full_edition ? "full" : "demonstration", BIVERT_NOTICE);
            return FinishStandardOutput();
        }
        std::fprintf(stderr, "%s: unexpected argument %s (try --help)\n", Program_name, argv[1]);
        return 2;
    }
    // A drive map that cannot be read must not quietly become another one:
    // say so before the screen is taken.
    char why[160];
    if (!dos::check_drive_map(nullptr, why, sizeof why)) {
        std::fprintf(stderr, "bivert: BIVERT_DRIVES: %s\n", why);
        return 2;
    }
    pc::open_terminal();
    return BivertMain();
}
