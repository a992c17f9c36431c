// SPDX-License-Identifier: MIT
// What each side's formats are called, which targets each can be converted
// into, the defaults, and the current choice. The extensions themselves
// (Left_ext, Right_ext) are in panels/extensions.cpp, since the panels list
// files by them.
#include "shell.h"

extern const char* const Left_ext_means[5] = {"AppleWorks data base", "AppleWorks spreadsheet",
                                              "AppleWorks word processor", "Generic word processor",
                                              nullptr};
extern const char* const Right_ext_means[6] = {"dBase III",          "Data base ASCII file",
                                               "Generic ASCII text", "Lotus 1-2-3",
                                               "WordPerfect",        nullptr};

// One row per source format: the indices of its allowed targets, ended by -1.
extern const std::int16_t L2R_can[4][6] = {{0, 1, -1}, {3, -1}, {2, 4, -1}, {2, 4, -1}};
extern const std::int16_t R2L_can[5][5] = {{0, -1}, {0, -1}, {2, 3, -1}, {1, -1}, {2, 3, -1}};

extern const std::int16_t L2R_default[4] = {0, 3, 4, 2};
extern const std::int16_t R2L_default[5] = {0, 0, 3, 1, 2};

// The demonstration edition converts AppleWorks word processor files to
// ASCII text and back, and nothing else.
extern const permitted_pair Permitted_pairs[2] = {
    {0, 2, 2}, // awp -> txt
    {1, 2, 2}, // txt -> awp
};

bool PairPermitted(int side, int src, int dst) {
    if (Full_edition) return true; // the allowed-target rows are the only limit
    for (const permitted_pair& p : Permitted_pairs)
        if (p.side == side && p.src == src && p.dst == dst) return true;
    return false;
}
