// SPDX-License-Identifier: MIT
// Reading a panel's directory into its list: sub-directories first, then one
// group of files per known extension of the panel's side, each part kept in
// order as the entries arrive.
#include <climits>
#include <cstdio>
#include <cstring>

#include "common/ascii.h"
#include "panels/panels.h"

namespace {

void CopyBounded(char* dst, std::size_t cap, const char* src, std::size_t n) {
    if (n > cap - 1) n = cap - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// True when `path` names a directory on `drive` ("C:\..." for drive 2).
bool PathOnDrive(const char* path, int drive) {
    return ascii::upper(path[0]) == 'A' + drive && path[1] == ':';
}

// Makes the panel's drive current and enters its root, letting the user
// name another drive in the critical-error dialog while it is not ready.
// False when no drive could be entered at all.
bool EnterDrive(int kind) {
    Panels.error_drive = Panels.drive[kind];
    bool entered = false;
    for (int attempt = 0; attempt < Max_drive_attempts && !entered; ++attempt) {
        // A typed letter that names no drive is not made current, so the
        // attempt fails again on the drive that is not ready, and the dialog
        // names the typed letter.
        Panels.drive[kind] = Panels.error_drive;
        dos::setdisk(Panels.error_drive);
        entered = dos::chdir("\\") == 0;
    }
    Panels.error_drive = -1;
    // The drive whose root was entered (or that failed last): a letter that
    // names no drive never becomes the panel's.
    Panels.drive[kind] = dos::getdisk();
    return entered;
}

// A name with a character that sorts before the dot. The list's order
// compares a kept entry's name part with a newcomer's whole name, which
// agrees with comparing whole names of one extension unless such a
// character is in play.
bool HasLowChar(const char* name) {
    for (; *name && *name != '.'; ++name)
        if (static_cast<unsigned char>(*name) < '.') return true;
    return false;
}

// True when PutToList would keep `file` in a list of `count` entries whose
// current group starts at `gr`; a dropped newcomer marks the list as
// overflowed here, as PutToList itself would. Its details are then read
// for the entries kept alone.
bool ListKeeps(const dos::ffblk* file, const file_info* list, int gr, int count) {
    if (count < Max_files || std::strcmp(file->ff_name, ".") == 0) return true;
    int place = gr;
    while (place < count && std::strcmp(list[place].name, file->ff_name) < 0)
        ++place;
    if (place < Max_files) return true;
    Panels.scan_dropped = true;
    return false;
}

// ListKeeps for a group of files of one extension. Its names are then in
// the order of their whole names, so a full list keeps a newcomer exactly
// when it sorts before the group's last entry: one comparison instead of a
// walk through the list, for each of a huge directory's files.
bool GroupKeeps(const dos::ffblk* file, const file_info* list, int gr, int count) {
    if (count < Max_files || Panels.scan_low_chars || HasLowChar(file->ff_name))
        return ListKeeps(file, list, gr, count);
    if (gr < count && std::strcmp(list[count - 1].name, file->ff_name) >= 0) return true;
    Panels.scan_dropped = true;
    return false;
}

} // namespace

void PutToList(const dos::ffblk* file, file_info* list, int gr, int* i) {
    if (std::strcmp(file->ff_name, ".") == 0) return;

    int place = gr;
    while (place < *i && std::strcmp(list[place].name, file->ff_name) < 0)
        ++place;

    if (*i >= Max_files) {
        // A full list keeps the entries that come first in its order: a
        // newcomer that sorts before the last one pushes that one out.
        Panels.scan_dropped = true;
        if (place >= Max_files) return;
        std::memmove(&list[place + 1], &list[place],
                     sizeof(file_info) * static_cast<std::size_t>(Max_files - 1 - place));
    } else {
        std::memmove(&list[place + 1], &list[place],
                     sizeof(file_info) * static_cast<std::size_t>(*i - place));
    }

    file_info& e = list[place];
    if (HasLowChar(file->ff_name)) Panels.scan_low_chars = true;
    const bool dir = (file->ff_attrib & dos::FA_DIREC) != 0;
    if (dir)
        e.size = -1;
    else
        e.size = file->ff_fsize > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(file->ff_fsize);

    const unsigned date = file->ff_fdate;
    const unsigned day = date & 0x1F;
    const unsigned month = (date >> 5) & 0x0F;
    const unsigned year = ((date >> 9) & 0x7F) + 80; // years since 1900
    std::snprintf(e.date, sizeof e.date, "%2u-%02u-%02u", month, day, year % 100);

    const unsigned hour = (file->ff_ftime >> 11) & 0x1F;
    const unsigned minute = (file->ff_ftime >> 5) & 0x3F;
    if (hour < 13)
        std::snprintf(e.time, sizeof e.time, "%2u:%02ua", hour, minute);
    else
        std::snprintf(e.time, sizeof e.time, "%2u:%02up", hour - 12, minute);

    if (dir && std::strcmp(file->ff_name, "..") == 0) {
        e.size = -2;
        std::strcpy(e.name, "..");
        std::strcpy(e.ext, "   ");
    } else {
        const char* dot = std::strchr(file->ff_name, '.');
        if (dot) {
            CopyBounded(e.name, sizeof e.name, file->ff_name,
                        static_cast<std::size_t>(dot - file->ff_name));
            CopyBounded(e.ext, sizeof e.ext, dot + 1, std::strlen(dot + 1));
        } else {
            CopyBounded(e.name, sizeof e.name, file->ff_name, std::strlen(file->ff_name));
            std::strcpy(e.ext, "   ");
        }
    }
    e.selected = 0;
    if (*i < Max_files) ++*i;
}

void GetFiles(int kind) {
    file_info* list = Panels.files[kind];
    const char* const* exts = kind == 0 ? Left_ext : Right_ext;
    Panels.scan_dropped = false;
    Panels.scan_low_chars = false;

    const bool entered = EnterDrive(kind);
    // A stored directory on another drive than the one just entered (the
    // user named a different drive) cannot be this panel's directory.
    if (!entered || !PathOnDrive(Panels.path[kind], Panels.drive[kind]) ||
        dos::chdir(Panels.path[kind]) != 0) {
        char cwd[Path_len];
        if (entered && dos::getcwd(cwd, Path_len)) {
            std::snprintf(Panels.path[kind], Path_len, "%s", cwd);
        } else {
            std::snprintf(Panels.path[kind], Path_len, "%c:\\", 'A' + Panels.drive[kind]);
        }
        CopyBounded(Panels.path_line[kind], Path_len, Panels.path[kind],
                    std::strlen(Panels.path[kind]));
        MakePathLine(Panels.path_line[kind]);
    }

    Panels.selected[kind] = 0;
    Panels.selected_bytes[kind] = 0;

    int count = 0;
    if (entered) {
        dos::ffblk found;
        constexpr unsigned unwanted = dos::FA_HIDDEN | dos::FA_SYSTEM;
        // Names first: the details of an entry are read only when the list
        // keeps it, so a huge directory costs a stat per entry shown.
        constexpr int dirs = dos::FA_DIREC | dos::Find_names_only | dos::Find_directories_only;
        for (int r = dos::findfirst("*.*", &found, dirs); r == 0; r = dos::findnext(&found))
            if ((found.ff_attrib & dos::FA_DIREC) && !(found.ff_attrib & unwanted) &&
                ListKeeps(&found, list, 0, count) && dos::finddetails(&found) == 0 &&
                (found.ff_attrib & dos::FA_DIREC))
                PutToList(&found, list, 0, &count);
        Panels.dir_count[kind] = count;

        for (int g = 0; exts[g]; ++g) {
            const int group = count;
            char pattern[8];
            std::snprintf(pattern, sizeof pattern, "*.%s", exts[g]);
            for (int r = dos::findfirst(pattern, &found, dos::Find_names_only); r == 0;
                 r = dos::findnext(&found))
                if (!(found.ff_attrib & (dos::FA_DIREC | unwanted)) &&
                    GroupKeeps(&found, list, group, count) && dos::finddetails(&found) == 0)
                    PutToList(&found, list, group, &count);
        }
    } else {
        Panels.dir_count[kind] = 0;
    }
    Panels.file_count[kind] = count;

    for (int k = 0; k < count; ++k) {
        if (list[k].size == -1) {
            dos::strupr(list[k].name);
            dos::strupr(list[k].ext);
        } else {
            dos::strlwr(list[k].name);
            dos::strlwr(list[k].ext);
        }
    }
    Panels.top_entry[kind] = 0;
    Panels.cursor_row[kind] = 0;

    Panels.overflowed[kind] = Panels.scan_dropped;
    if (!Panels.scan_dropped) {
        Panels.overflow_noticed[kind][0] = '\0';
    } else if (std::strcmp(Panels.overflow_noticed[kind], Panels.path[kind]) != 0) {
        CopyBounded(Panels.overflow_noticed[kind], Path_len, Panels.path[kind],
                    std::strlen(Panels.path[kind]));
        char message[128];
        std::snprintf(message, sizeof message,
                      "This directory holds more entries than\n"
                      "a panel can list; only the first %d\n"
                      "in the panel's order are shown.",
                      Max_files);
        SayAlas(" Too many entries ", message, palette::Notice_bg, palette::Notice_fg);
    }
}
