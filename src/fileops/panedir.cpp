// SPDX-License-Identifier: MIT
// Every file command starts by making its panel's drive and directory
// current; nothing relies on them staying current between commands.
#include <cstdio>
#include <cstring>

#include "fileops/fileops.h"

bool EnterPaneDir(int pane) {
    dos::setdisk(Panels.drive[pane]);
    // A drive that does not exist leaves the old one current: working
    // there would touch files of another directory.
    if (dos::getdisk() != Panels.drive[pane]) return false;
    return dos::chdir(Panels.path[pane]) == 0;
}

void DirEntryName(const file_info& entry, char* out, int outlen) {
    if (std::strcmp(entry.ext, "   ") != 0)
        std::snprintf(out, outlen, "%s.%s", entry.name, entry.ext);
    else
        std::snprintf(out, outlen, "%s", entry.name);
}
