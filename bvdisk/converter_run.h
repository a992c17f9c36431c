// SPDX-License-Identifier: MIT
// Running one converter on bytes held in memory: the program is found as
// the shell finds it (beside bvdisk, then the absolute PATH entries) and
// started directly with an argument vector, never through a shell, its
// source on standard input (a sealed memory file, which it may read twice)
// and its target on standard output (a new file of ours, which we name).
#pragma once

#include <string>
#include <vector>

namespace bvdisk {

struct converter_outcome {
    bool started = false;
    int status = -1;      // exit status, or 128 + the signal that ended it
    std::string messages; // what it wrote on standard error
};

// The converter's lines on standard error as a report gives them: each
// "awp2txt: standard input: cause" as its cause alone.
std::vector<std::string> causes_of(const converter_outcome& run);

// The path of converter `name`; "" when there is none.
std::string converter_path(const std::string& name);

// Runs the converter at `path` on `source`, its output into `target_fd`.
// Thread-safe: each worker runs its own.
converter_outcome run_converter(const std::string& path, const std::vector<unsigned char>& source,
                                int target_fd);

// Asks every converter still running to stop (SIGTERM); for a run being
// interrupted. Async-signal-safe.
void stop_running_converters();

} // namespace bvdisk
