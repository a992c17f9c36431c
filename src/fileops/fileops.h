// SPDX-License-Identifier: MIT
// File operations on the panels: change of directory and drive, rename,
// make directory and delete.
#pragma once

#include "panels/panels.h"

// --- the drives (fileops/state.cpp); start-up fills them from the DOS drive table
struct fileops_state {
    unsigned char drive_in_use[26]{}; // 1 for each drive letter DOS provides
    int drive_count = 0;              // the letters marked in drive_in_use
};
extern fileops_state Fileops;

// --- directory and drive change (fileops/chdir.cpp, fileops/drive.cpp) -----------
void ChDirectory();
void LDChange();
void RDChange();
// 1 when a drive was chosen and read (the caller reads the panel again), 0
// for Esc or a drive that never answered (nothing changed).
int ChDrive(int pane);

// The drive bar's geometry for `count` buttons on panel `pane`.
struct drive_bar {
    int barlen, side, width, l, r;
};
drive_bar DriveBarGeometry(int pane, int count);

// Makes the panel's drive and directory current (fileops/panedir.cpp);
// false when either cannot be entered, and then nothing may be touched.
bool EnterPaneDir(int pane);
// A directory entry's name as DOS writes it: the name, and a dot and the
// extension when it has one (fileops/panedir.cpp).
void DirEntryName(const file_info& entry, char* out, int outlen);

// --- rename, make directory, delete (fileops/rename.cpp, mkdir.cpp, delete.cpp) --
void Rename();
void MakeDir();
void Delete();
