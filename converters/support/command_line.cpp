#include "support/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/target_file.h"

namespace conv {

namespace {

constexpr int Exit_failed = 1;
constexpr int Exit_usage = 2;

void Usage(const converter& how, std::FILE* to) {
    std::fprintf(to, "Usage: %s SOURCE TARGET\n", how.name);
}

int Fail(const converter& how, const char* path, const char* why) {
    std::fprintf(stderr, "%s: %s: %s\n", how.name, path, why);
    return Exit_failed;
}

} // namespace

int run_converter(const converter& how, int argc, char** argv) {
    const char* operands[2] = {nullptr, nullptr};
    int count = 0;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_done && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "--") == 0) {
                options_done = true;
            } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
                Usage(how, stdout);
                std::printf("%s\n\n%s", how.purpose, how.details);
                return 0;
            } else if (std::strcmp(arg, "--version") == 0) {
                std::printf("%s (Bivert) %s\n", how.name, BIVERT_VERSION);
                return 0;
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

    int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(how, source, std::strerror(errno));
    struct stat st {};
    if (::fstat(in, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(in);
        return Fail(how, source, "is a directory");
    }
    if (same_file(in, target)) {
        ::close(in);
        return Fail(how, target, "is the source file itself; give another target");
    }
    target_file out;
    std::string refusal;
    if (!out.open(target, refusal)) {
        ::close(in);
        return Fail(how, target, refusal.c_str());
    }
    fd_source from(in);
    fd_sink to(out.fd());
    char note[512] = "";
    result r = how.convert(from, to, note, sizeof note);
    ::close(in);
    if (!r.ok()) {
        int err = errno;
        out.discard();
        char why[sizeof note];
        describe(r, why, sizeof why);
        if (r.code == status::refused && note[0]) std::snprintf(why, sizeof why, "%s", note);
        if (r.code == status::write_failed) {
            std::snprintf(why, sizeof why, "write error: %s", std::strerror(err));
            return Fail(how, target, why);
        }
        return Fail(how, source, why);
    }
    if (!out.commit()) {
        char why[256];
        std::snprintf(why, sizeof why, "cannot be written: %s", std::strerror(errno));
        return Fail(how, target, why);
    }
    // A note may hold several remarks, one a line.
    for (const char* line = note; *line;) {
        const char* end = std::strchr(line, '\n');
        int length = static_cast<int>(end ? end - line : std::strlen(line));
        std::fprintf(stderr, "%s: %.*s\n", how.name, length, line);
        line += length + (end ? 1 : 0);
    }
    return 0;
}

} // namespace conv
