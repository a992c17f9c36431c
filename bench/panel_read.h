// SPDX-License-Identifier: MIT
// The searches of one panel read, as the shell makes them: "*.*" with
// directories, then one search per Apple ][ extension, in the current
// directory of the current drive, names first and the details of the
// first 112 results only (a panel lists no more). Gives the number of
// results.
#pragma once

#include "platform/dos.h"

inline long panel_searches() {
    long results = 0;
    int detailed = 0;
    dos::ffblk b{};
    auto take = [&] {
        ++results;
        if (detailed < 112 && dos::finddetails(&b) == 0) ++detailed;
    };
    constexpr int dirs = dos::FA_DIREC | dos::Find_names_only | dos::Find_directories_only;
    for (int r = dos::findfirst("*.*", &b, dirs); r == 0; r = dos::findnext(&b))
        take();
    for (const char* pattern : {"*.adb", "*.asp", "*.awp", "*.gwp"})
        for (int r = dos::findfirst(pattern, &b, dos::Find_names_only); r == 0;
             r = dos::findnext(&b))
            take();
    return results;
}
