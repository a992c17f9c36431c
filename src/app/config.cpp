// SPDX-License-Identifier: MIT
// The configuration file: both panels' drives and directories and the nine
// chosen target formats, kept in the start directory between runs.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "common/ascii.h"

extern const char* const Config_name = "bivt.ini";

namespace {

constexpr int Left_formats = 4;  // adb, asp, awp, gwp
constexpr int Right_formats = 5; // dbf, dtf, txt, wk1, wp

// The start drive and directory, which panels show without a file.
void StartPlace(int* drive, char* path) {
    *drive = dos::getdisk();
    if (dos::getcwd(path, Path_len) == nullptr)
        std::snprintf(path, Path_len, "%c:\\", 'A' + *drive);
}

template <std::size_t Cols> bool Allowed(const std::int16_t (&targets)[Cols], long index) {
    for (std::size_t k = 0; k < Cols && targets[k] != -1; ++k)
        if (targets[k] == index) return true;
    return false;
}

// The values are read by the rules of formatted input ("%d" and "%s"), so
// a short or damaged file gives what those reads give.
int SkipBlanks(std::FILE* file) {
    int c;
    do
        c = std::fgetc(file);
    while (c != EOF && std::isspace(c));
    return c;
}

// "%d": blanks, an optional sign, then the longest run of digits. Without a
// digit nothing is stored, and the byte that is no digit stays unread, so
// every later number stops at it too ("1x" gives 1, then nothing). Values
// far out of range saturate, so the range checks refuse them like any
// other bad value.
bool ReadNumber(std::FILE* file, long* value) {
    int c = SkipBlanks(file);
    const bool negative = c == '-';
    if (c == '-' || c == '+') c = std::fgetc(file);
    long n = 0;
    bool digits = false;
    for (; c >= '0' && c <= '9'; c = std::fgetc(file)) {
        digits = true;
        if (n < 1000000) n = n * 10 + (c - '0');
    }
    if (c != EOF) std::ungetc(c, file);
    if (!digits) return false;
    *value = negative ? -n : n;
    return true;
}

// "%s": blanks, then everything up to the next blank. A word too long for a
// path is read, but not usable.
bool ReadPath(std::FILE* file, char* path) {
    int c = SkipBlanks(file);
    if (c == EOF) return false;
    std::size_t length = 0;
    bool too_long = false;
    for (; c != EOF && !std::isspace(c); c = std::fgetc(file)) {
        if (length < Path_len - 1)
            path[length++] = static_cast<char>(c);
        else
            too_long = true;
    }
    if (c != EOF) std::ungetc(c, file);
    path[too_long ? 0 : length] = '\0';
    return true;
}

bool UsablePath(const char* path, int drive) {
    if (std::strlen(path) < 3) return false;
    if (ascii::upper(path[0]) != 'A' + drive) return false;
    if (path[1] != ':' || path[2] != '\\') return false;
    for (const char* p = path; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return false;
    return true;
}

bool UsableDrive(long drive, const dos::drive_table& table) {
    return drive >= 0 && drive <= 25 && table.in_use[drive];
}

} // namespace

void SetMine() {
    int drive;
    char path[Path_len];
    StartPlace(&drive, path);
    for (int pane = 0; pane < 2; ++pane) {
        Panels.drive[pane] = drive;
        std::memcpy(Panels.path[pane], path, Path_len);
        std::memcpy(Panels.path_line[pane], path, Path_len);
        MakePathLine(Panels.path_line[pane]);
    }
    for (int i = 0; i < Left_formats; ++i)
        Conversion.target_of[0][i] = L2R_default[i];
    for (int j = 0; j < Right_formats; ++j)
        Conversion.target_of[1][j] = R2L_default[j];
}

bool ReadSetUp() {
    std::FILE* file = dos::fopen(Config_name, "r");
    if (file == nullptr) {
        SetMine();
        return false;
    }

    // What a value that cannot be read leaves: drive A:, no path, format 0.
    long drive[2] = {0, 0};
    char path[2][Path_len] = {};
    long format[2][Right_formats] = {};
    // The drives and paths are one read, which ends at the first value it
    // cannot read; each format is a read of its own.
    if (ReadNumber(file, &drive[0]) && ReadNumber(file, &drive[1]) && ReadPath(file, path[0]))
        ReadPath(file, path[1]);
    for (int i = 0; i < Left_formats; ++i)
        ReadNumber(file, &format[0][i]);
    for (int j = 0; j < Right_formats; ++j)
        ReadNumber(file, &format[1][j]);
    std::fclose(file);

    // What this program would not have written: a drive that is not there
    // becomes the start drive, a missing path or one on another drive the
    // drive's root, a target its source cannot have the default target.
    const int start_drive = dos::getdisk();
    const dos::drive_table table = dos::query_drives();
    for (int pane = 0; pane < 2; ++pane) {
        Panels.drive[pane] =
            UsableDrive(drive[pane], table) ? static_cast<int>(drive[pane]) : start_drive;
        if (UsablePath(path[pane], Panels.drive[pane]))
            std::snprintf(Panels.path[pane], Path_len, "%s", path[pane]);
        else // a path on another drive, or no path at all: the drive's root
            std::snprintf(Panels.path[pane], Path_len, "%c:\\", 'A' + Panels.drive[pane]);
        std::memcpy(Panels.path_line[pane], Panels.path[pane], Path_len);
        MakePathLine(Panels.path_line[pane]);
    }
    for (int i = 0; i < Left_formats; ++i)
        Conversion.target_of[0][i] = Allowed(L2R_can[i], format[0][i])
                                         ? static_cast<std::int16_t>(format[0][i])
                                         : L2R_default[i];
    for (int j = 0; j < Right_formats; ++j)
        Conversion.target_of[1][j] = Allowed(R2L_can[j], format[1][j])
                                         ? static_cast<std::int16_t>(format[1][j])
                                         : R2L_default[j];
    return true;
}

void SaveSetUp() {
    static const char* const items[2] = {" Save", " Cancel"};
    static const std::int16_t line[2] = {11, 11};
    static const std::int16_t start[2] = {35, 42};
    static const std::int16_t end[2] = {40, 49};

    const saved_console console = SaveConsole();
    SaveRect(28, 7, 58, 14);
    MakeTellWindow(28, 7, 56, 13, palette::Dialog_bg, palette::Dialog_fg, " Save setup ");
    pc::gotoxy(3, 2);
    pc::cputs("Do you wish to save");
    pc::gotoxy(3, 3);
    pc::cputs("the current setup ?");

    const int chosen = ServeButtons(2, items, line, start, end, 0);

    RestoreRect(28, 7, 58, 14);
    RestoreConsole(console);
    if (chosen != 0) return; // Cancel and Esc change nothing

    // The file lives in the start directory; if that is gone, nothing is
    // written anywhere else.
    dos::setdisk(Conversion.start_drive);
    if (dos::getdisk() != Conversion.start_drive || dos::chdir(Conversion.start_path) != 0) return;
    std::FILE* file = dos::fopen(Config_name, "w");
    if (file == nullptr) return;
    std::fprintf(file, "%d\n%d\n%s\n%s\n", Panels.drive[0], Panels.drive[1], Panels.path[0],
                 Panels.path[1]);
    for (int i = 0; i < Left_formats; ++i)
        std::fprintf(file, "%d\n", Conversion.target_of[0][i]);
    for (int j = 0; j < Right_formats; ++j)
        std::fprintf(file, "%d\n", Conversion.target_of[1][j]);
    std::fclose(file);
}
