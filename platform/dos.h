// SPDX-License-Identifier: MIT
// DOS file services over the Linux file system: drive letters mapped to
// host directories, a current directory per drive, 8.3 names over host
// names, directory search, the critical-error hook, DOS text files and the
// spawning of converter programs. Paths use '\' and may carry a drive.
#pragma once

#include <cstdio>

namespace pc {
enum class busy_result; // pc.h
}

namespace dos {

constexpr int Max_path = 80; // a DOS path, terminator included

// --- drives --------------------------------------------------------------
// (Re)reads the drive map from `drives` (the BIVERT_DRIVES syntax,
// "A=/media/floppy;C=/;D=/srv/apple"; nullptr reads the environment) and
// makes `host_start` (nullptr: the process's working directory) the current
// directory of the drive whose root is its longest prefix, or of the first
// free letter from C: mapped to it. Every service calls this itself on first
// use; tests call it to start from a known map.
void init(const char* drives = nullptr, const char* host_start = nullptr);

// Checks the syntax of a drive map (nullptr: the environment's
// BIVERT_DRIVES; none at all is fine). False when malformed, with a
// description naming the item at fault in `why`.
bool check_drive_map(const char* drives, char* why, int why_size);

int getdisk();          // current drive, 0 = A:
int setdisk(int drive); // an invalid drive leaves the current one; returns the number of letters
int chdir(const char* path); // 0 on success; with a drive, changes that drive's directory only
char* getcwd(char* buf, int buflen); // "C:\" at a root, "C:\WORK" below it; nullptr on failure

// The drive table start-up builds `Drives` from.
struct drive_table {
    unsigned char in_use[26]; // 1 when the letter is mapped
    int letters;              // how many letters DOS provides (LASTDRIVE)
    int floppies;             // floppy drives the equipment word reports (0..4)
    int single_floppy_as;     // with one floppy: 0 while it plays A:, 1 while it plays B:
};
drive_table query_drives();

struct version_info {
    int major;
    int minor;
};
version_info version();                 // 5.0
void set_version(int major, int minor); // for tests of the start-up check

// --- the critical-error hook --------------------------------------------
// Called inside a failing operation on a drive that is not ready (its host
// directory is missing or unreadable); the operation then fails whatever
// the handler returns. An unmapped letter fails without calling it.
using critical_error_handler = int (*)();
void set_critical_error_handler(critical_error_handler handler);

// --- directory search --------------------------------------------------------
enum : unsigned char {
    FA_RDONLY = 0x01,
    FA_HIDDEN = 0x02,
    FA_SYSTEM = 0x04,
    FA_LABEL = 0x08,
    FA_DIREC = 0x10,
    FA_ARCH = 0x20,
};

struct ffblk {
    int ff_handle; // the search in progress (internal)
    unsigned char ff_attrib;
    unsigned short ff_ftime; // hours << 11 | minutes << 5 | seconds / 2
    unsigned short ff_fdate; // (year - 1980) << 9 | month << 5 | day
    long ff_fsize;
    char ff_name[13]; // 8.3 name in upper case, with its dot when it has an extension
};
// 0 while a result is returned, -1 when there are no (more) matches.
int findfirst(const char* pattern, ffblk* block, int attrib);
int findnext(ffblk* block);
// Added to findfirst's attribute: the results carry their names and kinds
// alone (ff_name; in ff_attrib the directory, hidden and archive bits, no
// read-only bit; no size, date or time), read without touching the files,
// and finddetails completes the one at hand. A panel of a huge directory
// asks for the details of the entries it keeps only.
constexpr int Find_names_only = 0x100;
// Added to findfirst's attribute with FA_DIREC: files are left out, so a
// search for the sub-directories of a huge directory hands out those alone.
constexpr int Find_directories_only = 0x200;
// Fills in the attributes, date, time and size of the result `block` last
// received from its search; 0, or -1 when that file has gone or is now of
// another kind (a directory where a file was).
int finddetails(ffblk* block);

// --- files and directories ----------------------------------------------
int mkdir(const char* path);                          // fails if it exists
int rmdir(const char* path);                          // only an empty directory
int rename(const char* oldpath, const char* newpath); // never replaces an existing file
int unlink(const char* path);                         // files only

// A DOS text file: lines written with CR LF, read with any line ending.
// A file opened for writing ("w") is written beside the old one and renamed
// over it at fclose, so a failed write never leaves a damaged file.
std::FILE* fopen(const char* path, const char* mode);

// The host path a DOS path resolves to (for a file to be created, its
// directory resolved and the last component cut to 8.3). false when it does
// not resolve.
bool host_path(const char* path, char* buf, int buflen);

// --- what a name stands for on the host ----------------------------------
struct file_facts {
    bool regular;                // a regular file (links followed)
    long long size;              // bytes
    unsigned long long dev, ino; // the host file's identity
    long long changed_ns;        // its status change time: moves on every write
    char host_name[256];         // the last component's name on the host
};
// What the DOS path names now. False (errno set) when it names nothing, or
// when `as_shown` and an alias names another file than a directory search
// last showed under it (see resolve in dos_paths.cpp).
bool examine(const char* path, file_facts& out, bool as_shown = true);

// The DOS name in the directory `dir` (a DOS path) for the host name
// `host_name`, given now when it has none: for a file about to be made
// under that host name. False when no file there can have that name.
bool name_for_host(const char* dir, const char* host_name, char* buf, int buflen);

// --- running a converter ---------------------------------------------------
// Runs `program` (found beside the bivert executable, then in the absolute
// directories of PATH; never in the start or current directory) directly,
// never through a shell, with the DOS paths in `args` passed as host paths
// (the last one is the file it writes), in a session of its own with
// standard input, output and error on /dev/null. Waits for it, throwing
// away the keys typed meanwhile; Esc stops it (terminated, killed a second
// later), removes a target it was creating and its work files, and gives
// Run_stopped. Otherwise 0 only when it exited 0. When it failed, `why`
// holds a line for the user, or is empty: the first line the converter
// wrote on standard error (its name in front and its host paths cut to
// file names), or, with -1, why it could not be run or its result not kept
// (a file in a disk image or an archive that cannot be read out, a target
// already in an image, a write-protected or full disk: cause_of).
constexpr int Run_stopped = -2;
int run(const char* program, const char* const* args, int nargs, char* why = nullptr,
        int why_size = 0);

// How run waits for its converter: the back end installs its busy wait
// (pc::wait_busy: up to `timeout_ms` for `fd`, the keys typed meanwhile
// thrown away, Esc reported). Until one is installed, run only waits, and
// no key can stop it.
using busy_wait_fn = pc::busy_result (*)(int fd, int timeout_ms);
void set_busy_wait(busy_wait_fn wait);

// Stops the converter still running, if any, as Esc does (a target it was
// creating goes too), and removes the private copies of a run and the
// working copy of an image write under way. Safe in a signal handler: the
// terminal back end calls it on every way out.
void end_running_program();

// A sentence for the user saying why a change failed with the host error
// `err`: a write-protected disk (EROFS), a full disk (ENOSPC, EDQUOT) or
// directory (EMLINK), a file larger than allowed (EFBIG), a damaged disk
// (EIO: an image or archive that makes no sense, a failing medium), a
// disk with no directories (ENOTSUP: F7 on DOS 3.3); "" for any other.
const char* cause_of(int err);

// --- strings, as the DOS C library has them ------------------------------
char* strupr(char* s);
char* strlwr(char* s);

} // namespace dos
