// SPDX-License-Identifier: MIT
// A converter that takes its time, for the tests of what happens while one
// runs: it copies SOURCE to TARGET through the converters' own frame (the
// hidden work file, put in place by rename at the end), then waits
// BIVERT_SLOW_SECONDS (30 unless set) before it finishes. The tests place
// it beside a copy of bivert under a converter's name.
#include <cstdlib>
#include <ctime>

#include "support/command_line.h"

namespace {

conv::result CopySlowly(conv::byte_source& in, conv::byte_sink& out, char*, std::size_t) {
    unsigned char buf[4096];
    for (long n; (n = in.read(buf, sizeof buf)) != 0;) {
        if (n < 0) return {conv::status::read_failed};
        if (!out.write(buf, static_cast<std::size_t>(n))) return {conv::status::write_failed};
    }
    const char* seconds = std::getenv("BIVERT_SLOW_SECONDS");
    const long ms = (seconds ? std::atol(seconds) : 30) * 1000;
    for (long waited = 0; waited < ms; waited += 50) {
        timespec t{0, 50 * 1000000L};
        nanosleep(&t, nullptr);
    }
    return {};
}

constexpr conv::converter slow{
    "slowconv",
    "Copies SOURCE to TARGET, slowly (a test program).",
    "Waits BIVERT_SLOW_SECONDS seconds (30 unless set) before the copy is put in place.\n",
    CopySlowly,
};

} // namespace

int main(int argc, char** argv) {
    return conv::run_converter(slow, argc, argv);
}
