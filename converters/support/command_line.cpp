// SPDX-License-Identifier: MIT
#include "support/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/piped_source.h"
#include "support/target_file.h"
#include "version_notice.h"

namespace conv {

namespace {

constexpr int Exit_failed = 1;
constexpr int Exit_usage = 2;

// "-" as SOURCE is standard input, as TARGET standard output.
constexpr const char* Standard_stream = "-";

void Usage(const converter& how, std::FILE* to) {
    std::fprintf(to,
                 "Usage: %s [-f] SOURCE TARGET\n"
                 "A SOURCE of - is standard input, a TARGET of - standard output.\n"
                 "An existing TARGET is replaced only with -f (--force); a TARGET that\n"
                 "is a symbolic link is refused even then.\n",
                 how.name);
}

int Fail(const converter& how, const char* path, const char* why) {
    std::fprintf(stderr, "%s: %s: %s\n", how.name, path, why);
    return Exit_failed;
}

// What --help and --version printed must have reached standard output: a
// full disk or a closed pipe there is an error, as for any other output.
int FinishStandardOutput(const converter& how) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%s: write error on standard output: %s\n", how.name,
                 std::strerror(errno));
    return Exit_failed;
}

// One line of standard error for each remark of a note.
void PrintNote(const converter& how, const char* note) {
    for (const char* line = note; *line;) {
        const char* end = std::strchr(line, '\n');
        int length = static_cast<int>(end ? end - line : std::strlen(line));
        std::fprintf(stderr, "%s: %.*s\n", how.name, length, line);
        line += length + (end ? 1 : 0);
    }
}

} // namespace

int run_converter(const converter& how, int argc, char** argv) {
    const char* operands[2] = {nullptr, nullptr};
    int count = 0;
    bool options_done = false;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_done && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "--") == 0) {
                options_done = true;
            } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
                Usage(how, stdout);
                std::printf("%s\n\n%s", how.purpose, how.details);
                return FinishStandardOutput(how);
            } else if (std::strcmp(arg, "-f") == 0 || std::strcmp(arg, "--force") == 0) {
                force = true;
            } else if (std::strcmp(arg, "--version") == 0) {
                std::printf("%s (Bivert) %s\n%s", how.name, BIVERT_VERSION, BIVERT_NOTICE);
                return FinishStandardOutput(how);
            } else {
                std::fprintf(stderr, "%s: unknown option %s (try --help)\n", how.name, arg);
                return Exit_usage;
            }
            continue;
        }
        if (count == 2) {
            std::fprintf(stderr, "%s: too many arguments (try --help)\n", how.name);
            return Exit_usage;
        }
        operands[count++] = arg;
    }
    if (count < 2) {
        std::fprintf(stderr, "%s: needs a SOURCE and a TARGET (try --help)\n", how.name);
        return Exit_usage;
    }
    const char* source = operands[0];
    const char* target = operands[1];
    const bool from_stdin = std::strcmp(source, Standard_stream) == 0;
    const bool to_stdout = std::strcmp(target, Standard_stream) == 0;
    const char* source_name = from_stdin ? "standard input" : source;
    const char* target_name = to_stdout ? "standard output" : target;

    int in = from_stdin ? STDIN_FILENO : ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(how, source, std::strerror(errno));
    struct stat st {};
    if (::fstat(in, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!from_stdin) ::close(in);
        return Fail(how, source_name, "is a directory");
    }
    if (!to_stdout && same_file(in, target)) {
        if (!from_stdin) ::close(in);
        return Fail(how, target, "is the source file itself; give another target");
    }
    // Standard output is written as the conversion goes, since it cannot be
    // put in place at the end; a file is written beside its place first.
    target_file out;
    std::string refusal;
    const auto existing = force ? target_file::if_exists::replace : target_file::if_exists::refuse;
    if (!to_stdout &&
        !out.open(target, refusal, target_file::work_kind::unnamed_if_possible, existing)) {
        if (!from_stdin) ::close(in);
        std::fprintf(stderr, "%s: %s\n", how.name, refusal.c_str());
        return Exit_failed;
    }
    // A pipe or a terminal cannot be read twice: it is kept as it is read,
    // for the converters that go through their source a second time.
    fd_source file_in(in);
    piped_source pipe_in(in);
    byte_source& from = from_stdin && !seekable(in) ? static_cast<byte_source&>(pipe_in) : file_in;
    fd_sink to(to_stdout ? STDOUT_FILENO : out.fd(), !to_stdout);
    char note[512] = "";
    result r = how.convert(from, to, note, sizeof note);
    int err = errno;
    if (!from_stdin) ::close(in);
    if (!r.ok()) {
        out.discard();
        char why[sizeof note];
        if (r.code == status::write_failed) {
            std::snprintf(why, sizeof why, "write error: %s", std::strerror(err));
            return Fail(how, target_name, why);
        }
        describe(r, why, sizeof why);
        if (r.code == status::refused && note[0]) std::snprintf(why, sizeof why, "%s", note);
        return Fail(how, source_name, why);
    }
    if (!to_stdout && !out.commit()) {
        if (errno == EEXIST) { // made by someone else while this one was written
            std::fprintf(stderr, "%s: %s exists\n", how.name, target);
            return Exit_failed;
        }
        char why[256];
        std::snprintf(why, sizeof why, "cannot be written: %s", std::strerror(errno));
        return Fail(how, target, why);
    }
    PrintNote(how, note);
    return 0;
}

} // namespace conv
