// SPDX-License-Identifier: MIT
// bvdisk check IMAGE...: each volume's consistency; exit 0 when every one
// is sound, 1 with the findings when any is not.
#include <cstdio>

#include "bvdisk/check_volume.h"
#include "bvdisk/command_line.h"
#include "bvdisk/commands.h"

namespace bvdisk {

int run_check(int argc, char** argv, int first) {
    arguments a;
    if (!parse(argc, argv, first, {{'q', "quiet", false}}, a)) return Exit_usage;
    if (a.operands.empty()) return complain(Exit_usage, "check needs IMAGE... (try --help)");
    int status = Exit_ok;
    for (const std::string& path : a.operands) {
        std::vector<std::string> problems;
        const bool opened = check_volume(path, problems);
        if (!opened) {
            complain(0, "%s: %s", path.c_str(), problems.front().c_str());
            status = Exit_failed;
            continue;
        }
        for (const std::string& p : problems)
            std::printf("%s: %s\n", for_terminal(path).c_str(), for_terminal(p).c_str());
        if (!problems.empty())
            status = Exit_failed;
        else if (!a.has("quiet"))
            std::printf("%s: no problems found\n", for_terminal(path).c_str());
    }
    return finish_output(status);
}

} // namespace bvdisk
