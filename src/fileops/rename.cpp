// SPDX-License-Identifier: MIT
// Alt-F6: a new name for the current file; the extension stays.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileops/fileops.h"

namespace {

// Only the name part may change: a separator or a drive would move the
// file elsewhere.
bool PlainName(const char* name) {
    return name[0] != '\0' && std::strpbrk(name, "\\/:") == nullptr;
}

} // namespace

void Rename() {
    const int pane = Panels.active;
    if (Panels.file_count[pane] == 0) return;
    file_info& entry = Panels.files[pane][Panels.top_entry[pane] + Panels.cursor_row[pane]];
    if (entry.size < 0) return; // only files get a new name

    const bool entered = EnterPaneDir(pane);
    char oldname[15];
    std::snprintf(oldname, sizeof oldname, "%s.%s", entry.name, entry.ext);

    char buff[40];
    std::snprintf(buff, sizeof buff, "%s", entry.name);
    const int accepted = AskName(" Rename ", "Rename", oldname, entry.ext, buff);
    if (!accepted) return;

    char newname[15];
    std::snprintf(newname, sizeof newname, "%.8s.%.3s", buff, entry.ext);
    errno = 0; // only what the rename says counts
    if (!entered || !PlainName(buff) || dos::rename(oldname, newname) != 0) {
        const char* why = dos::cause_of(errno);
        char mess[110];
        std::snprintf(mess, sizeof mess, "Can't rename to\n\"%s\"", newname);
        AddCause(mess, sizeof mess, why);
        SayAlas(" Rename ", mess, palette::Notice_bg, palette::Notice_fg);
        return;
    }

    // The entry keeps its place, mark and size, and shows the name as
    // typed until the panel is read again.
    std::snprintf(entry.name, sizeof entry.name, "%.8s", buff);
    const int found = FindFile(pane, 1, newname);
    TuneView(pane, found < 0 ? 0 : found);
    ShowFiles(pane);
}
