// SPDX-License-Identifier: MIT
#include "bvdisk/write_messages.h"

namespace bvdisk {

const char* write_failure(disk::write_result r) {
    switch (r) {
    case disk::write_result::ok:
        return "done";
    case disk::write_result::read_only:
        return "write-protected: this kind of image is read-only, or the image, file or entry is "
               "locked, or you may not write it";
    case disk::write_result::exists:
        return "the name is taken";
    case disk::write_result::not_found:
        return "no such file or directory";
    case disk::write_result::not_empty:
        return "the directory is not empty";
    case disk::write_result::bad_name:
        return "not a name this volume can hold";
    case disk::write_result::full:
        return "the volume is full";
    case disk::write_result::dir_full:
        return "the directory is full";
    case disk::write_result::damaged:
        return "the volume is damaged there";
    case disk::write_result::io_error:
        return "the host failed to write";
    case disk::write_result::busy:
        return "another program keeps the image locked";
    case disk::write_result::changed:
        return "another program kept changing the image";
    case disk::write_result::refused:
        return "a DOS 3.3 disk holds text, BASIC and binary files only (AppleWorks files need a "
               "ProDOS disk)";
    }
    return "failed";
}

} // namespace bvdisk
