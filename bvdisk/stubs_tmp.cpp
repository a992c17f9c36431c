// SPDX-License-Identifier: MIT
#include "bvdisk/command_line.h"
#include "bvdisk/commands.h"
namespace bvdisk {
// Each command here ignores its arguments, passes the text "not yet" to complain with Exit_failed,
// and returns whatever complain gives back.
int run_put(int, char**, int) {
    return complain(Exit_failed, "not yet");
}
int run_rm(int, char**, int) {
    return complain(Exit_failed, "not yet");
}
int run_mv(int, char**, int) {
    return complain(Exit_failed, "not yet");
}
int run_mkdir(int, char**, int) {
    return complain(Exit_failed, "not yet");
}
int run_import(int, char**, int) {
    return complain(Exit_failed, "not yet");
}
} // namespace bvdisk
