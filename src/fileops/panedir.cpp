// Every file command starts by making its panel's drive and directory
// current; nothing relies on them staying current between commands.
#include "fileops/fileops.h"

bool EnterPaneDir(int pane) {
    dos::setdisk(Cur_drive[pane]);
    // A drive that does not exist leaves the old one current: working
    // there would touch files of another directory.
    if (dos::getdisk() != Cur_drive[pane]) return false;
    return dos::chdir(Cur_path[pane]) == 0;
}
