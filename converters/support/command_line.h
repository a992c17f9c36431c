// SPDX-License-Identifier: MIT
// The common frame of a converter program: arguments, help and version,
// opening the source, writing the target safely, messages and exit status.
#pragma once

#include <cstddef>

#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

struct converter {
    const char* name;    // the program, as it is called
    const char* purpose; // one sentence for --help
    const char* details; // the rest of --help
    // Converts; may put remarks for standard error into `note`, one a line,
    // or, when it returns status::refused, the reason for the refusal.
    result (*convert)(byte_source& in, byte_sink& out, char* note, std::size_t note_size);
};

// Exit status: 0 when the target was written completely, 1 when the
// conversion failed, 2 for wrong arguments.
int run_converter(const converter& how, int argc, char** argv);

} // namespace conv
