// SPDX-License-Identifier: MIT
// bvdisk: Apple ][ disk images and ShrinkIt archives on the command line,
// and whole collections of them converted in one run.
#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "bvdisk/command_line.h"
#include "bvdisk/commands.h"
#include "version_notice.h"

namespace {

// Picks the subcommand named by the first argument and runs it, its return value becoming the exit
// status. main first makes sure descriptors 0 to 2 are open, then answers the program's own help
// and version requests, and only then searches the table. Each run function gets the whole
// argument vector and the index where its own arguments begin. A --help among those arguments is
// answered by main itself, so the subcommand never starts.
struct subcommand {
    const char* name;
    int (*run)(int argc, char** argv, int first);
};

// Names are compared exactly, letter case included. The help text below is kept by hand, so a new
// command needs an entry in both places.
constexpr subcommand Subcommands[] = {
    {"ls", bvdisk::run_ls},           {"get", bvdisk::run_get},
    {"put", bvdisk::run_put},         {"rm", bvdisk::run_rm},
    {"mv", bvdisk::run_mv},           {"mkdir", bvdisk::run_mkdir},
    {"new", bvdisk::run_new},         {"check", bvdisk::run_check},
    {"export", bvdisk::run_export},   {"import", bvdisk::run_import},
    {"summary", bvdisk::run_summary},
};

// The literals join into one string, printed with fputs, so a percent sign in it would need no
// doubling.
constexpr const char* Help =
    "Usage: bvdisk COMMAND [OPTION]... ARGUMENT...\n"
    "Lists, reads and changes Apple ][ disk images and ShrinkIt archives, and converts\n"
    "whole collections of them to MS-DOS formats.\n"
    "\n"
    "  ls IMAGE[:PATH] [-l] [--json] [-R]     list a directory (or one file)\n"
    "  get IMAGE:PATH... [DEST|-] [-R] [-f]   copy data forks out, raw\n"
    "  put IMAGE[:DIR] FILE... [--type T] [--aux A]\n"
    "                                         copy host files in (type from the extension)\n"
    "  rm IMAGE:PATH...                       remove files or empty directories\n"
    "  mv IMAGE:PATH NEWNAME                  rename an entry in its directory\n"
    "  mkdir IMAGE:PATH                       make a directory\n"
    "  new KIND SIZE FILE                     make a blank image or archive:\n"
    "                                         prodos 140K|800K|32M (.po .2mg .dc),\n"
    "                                         dos33 140K (.do), nufx 0 (.shk)\n"
    "  check IMAGE                            check a volume or archive (exit 0 or 1)\n"
    "  export SOURCE... -o DIR [-j N] [-q|-v] [--force] [--raw]\n"
    "         [--awp txt|wp|none] [--adb dbf|dtf|none] [--asp wk1|none] [--gwp txt|wp|none]\n"
    "                                         convert every AppleWorks and text file found\n"
    "  import DIR -o IMAGE [--size SIZE] [--txt awp|gwp]\n"
    "                                         MS-DOS files converted into a new ProDOS image\n"
    "  summary REPORT...                      the totals of export reports\n"
    "\n"
    "IMAGE is any kind bvdisk reads: ProDOS and DOS 3.3 images (.po .do .dsk), 2IMG,\n"
    "DiskCopy 4.2, gzip, nibble and WOZ images, ShrinkIt (NuFX) and Binary II archives.\n"
    "ProDOS and DOS 3.3 images and ShrinkIt file archives are written; the others are\n"
    "read-only. See bvdisk(1).\n"
    "\n"
    "Exit status: 0 when everything asked for was done, 1 when something failed (the\n"
    "messages say what), 2 for wrong arguments; after an interrupted export, 128 and\n"
    "the signal.\n";

} // namespace

int main(int argc, char** argv) {
    // A standard descriptor we were started without is /dev/null, so no
    // file we open takes its number (and becomes a converter's stdin or stdout).
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0) ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // Running without a command is a mistake, so the short usage goes to stderr with the usage
    // status; help that was asked for goes to stdout.
    if (argc < 2) {
        std::fprintf(stderr, "Usage: bvdisk COMMAND [OPTION]... ARGUMENT... (try --help)\n");
        return bvdisk::Exit_usage;
    }
    const char* command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 ||
        std::strcmp(command, "help") == 0) {
        std::fputs(Help, stdout);
        return bvdisk::finish_output(bvdisk::Exit_ok);
    }
    if (std::strcmp(command, "--version") == 0) {
        std::printf("bvdisk (Bivert) %s\n%s", BIVERT_VERSION, BIVERT_NOTICE);
        return bvdisk::finish_output(bvdisk::Exit_ok);
    }
    for (const subcommand& s : Subcommands) {
        if (std::strcmp(command, s.name) != 0) continue;
        // Starts at 2, after the program and command names. In "bvdisk rm x.po:A --help" the help
        // is printed and nothing is removed. The scan stops at "--", so in "bvdisk get -- --help"
        // the last word reaches run_get as an argument. It knows nothing of options that take
        // values, so --help in the place of a value prints the help as well.
        for (int i = 2; i < argc; ++i)
            if (std::strcmp(argv[i], "--help") == 0) {
                std::fputs(Help, stdout);
                return bvdisk::finish_output(bvdisk::Exit_ok);
            } else if (std::strcmp(argv[i], "--") == 0) {
                break;
            }
        // The 2 is the index of the first argument after the command name.
        return s.run(argc, argv, 2);
    }
    // Reached only when no table entry matched, since a match returns from inside the loop.
    return bvdisk::complain(bvdisk::Exit_usage, "unknown command %s (try --help)", command);
}
