// SPDX-License-Identifier: MIT
// startup_cpu: a program's own CPU from its spawn to its settled first
// screen, without a driver's overhead in the figure, and the floor of that
// figure: what the same output costs when it is all a process does.
//
//   startup_cpu [-n RUNS] [-q QUIET_MS] [--esc] [--no-answer] [--trace]
//               [--floor] [--term] -- PROGRAM [ARG...]
//
// Each run starts PROGRAM in a new 80x25 pseudo-terminal (forkpty: the
// child does setsid, the controlling terminal and three dup2s, then execs,
// so next to nothing but the program itself is counted to its pid), reads
// everything it writes, answers the primary device attributes query
// (ESC [ c) as xterm does, unless --no-answer, and sends one Esc at the
// first output byte with --esc. When nothing has come for QUIET_MS
// (default 100, as compare_peer.sh's ptybench runs use), the child's
// on-CPU time is read from /proc/PID/schedstat (user and kernel time, to
// the nanosecond) and the child is killed.
//
// Prints the median, the least and the most over the runs, in ms, of the
// CPU to the settled screen and to the first output byte, and the minor
// page faults of the first run.
//
// --floor then replays the output of the first run: the same number of
// bytes in the same chunks at the same moments, written by this program
// (built static, exec'd afresh) doing nothing else, and measures that the
// same way. The difference is what the program does beyond writing its
// screens when it does: for a program that animates its start, the floor
// holds the wake-ups that the animation's timing itself costs.
//
// --trace prints, for the first run (and the first replay), the time and
// the CPU at every chunk of output (the time from the spawn, the bytes, the
// child's CPU so far), to see where the start-up goes.
// --term ends each run with SIGTERM (and SIGKILL 10 s later) instead of
// SIGKILL at once, for a program run under a profiler that writes its
// figures at the end (valgrind --tool=callgrind).
// The environment and the working directory are this program's own: run
// it under env -i and cd for a clean one.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* Replay_flag = "--replay-child";

struct options {
    int runs = 15;
    int quiet_ms = 100;
    bool esc = false;
    bool answer = true;
    bool trace = false;
    bool floor = false;
    bool term = false;
};

struct chunk {
    double at_ms; // from the spawn
    long bytes;
};

struct run_result {
    double cpu_ms = 0;
    double first_cpu_ms = 0; // at the first output byte
    long minor_faults = 0;
    std::vector<chunk> output;
    bool ok = false;
};

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string read_proc(pid_t pid, const char* file) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), file);
    std::string text;
    if (FILE* f = std::fopen(path, "r")) {
        char buf[1024];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// On-CPU time so far (the first field of schedstat, in ns), in ms.
double cpu_ms(pid_t pid) {
    return std::strtod(read_proc(pid, "schedstat").c_str(), nullptr) / 1e6;
}

// Field 10 of /proc/PID/stat, counted after the command's closing parenthesis.
long minor_faults(pid_t pid) {
    const std::string stat = read_proc(pid, "stat");
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos) return -1;
    for (int field = 2; field < 10 && at != std::string::npos; ++field)
        at = stat.find(' ', at + 1);
    return at == std::string::npos ? -1 : std::atol(stat.c_str() + at + 1);
}

void write_all(int fd, std::string_view s) {
    while (!s.empty()) {
        const ssize_t n = ::write(fd, s.data(), s.size());
        if (n <= 0) return;
        s.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The replaying child: "AT_MS:BYTES" arguments, the first written at once
// and each later one at its moment after the first; then it waits to be
// killed. Nothing else, so that its CPU is that of the output alone.
[[noreturn]] void replay(int count, char** chunks) {
    static char filler[65536];
    std::memset(filler, 'x', sizeof filler);
    const double start = now_ms();
    double first_at = -1;
    for (int i = 0; i < count; ++i) {
        const double at = std::strtod(chunks[i], nullptr);
        const char* colon = std::strchr(chunks[i], ':');
        long bytes = colon ? std::atol(colon + 1) : 0;
        if (first_at < 0) first_at = at;
        const double wait = at - first_at - (now_ms() - start);
        if (wait >= 1) ::poll(nullptr, 0, static_cast<int>(wait));
        for (; bytes > 0; bytes -= static_cast<long>(sizeof filler))
            write_all(1, std::string_view(filler,
                                          std::min<std::size_t>(sizeof filler,
                                                                static_cast<std::size_t>(bytes))));
    }
    for (;;)
        ::pause();
}

run_result one_run(const options& o, char** argv, bool trace) {
    run_result r;
    int master = -1;
    winsize ws{25, 80, 0, 0};
    const double t0 = now_ms();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("startup_cpu: forkpty");
        return r;
    }
    if (pid == 0) {
        execvp(argv[0], argv);
        std::perror("startup_cpu: exec");
        _exit(127);
    }
    // A DA1 query may come cut in two: the last bytes of each chunk are
    // kept and searched again with the next.
    std::string tail;
    bool first = true;
    double last = now_ms();
    for (;;) {
        pollfd p{master, POLLIN, 0};
        const int k = ::poll(&p, 1, o.quiet_ms);
        if (k < 0) break;
        if (k == 0) {
            if (!first && now_ms() - last >= o.quiet_ms) break;
            continue;
        }
        char buf[65536];
        const ssize_t got = ::read(master, buf, sizeof buf);
        if (got <= 0) break; // the program ended
        last = now_ms();
        if (first) r.first_cpu_ms = cpu_ms(pid);
        r.output.push_back({last - t0, static_cast<long>(got)});
        if (trace)
            std::printf("  %8.2f ms  %6zd bytes  cpu %6.2f ms\n", last - t0, got, cpu_ms(pid));
        const std::string scan = tail + std::string(buf, static_cast<std::size_t>(got));
        if (o.answer)
            for (std::string_view query : {"\x1b[c", "\x1b[0c"})
                for (std::size_t at = 0; (at = scan.find(query, at)) != std::string::npos; ++at)
                    if (at + query.size() > tail.size()) write_all(master, "\x1b[?1;2c");
        tail = scan.size() > 8 ? scan.substr(scan.size() - 8) : scan;
        if (first && o.esc) write_all(master, "\x1b");
        first = false;
    }
    r.cpu_ms = cpu_ms(pid);
    r.minor_faults = minor_faults(pid);
    r.ok = !first;
    if (o.term) {
        ::kill(pid, SIGTERM);
        for (int waited = 0; waited < 1000 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++waited) {
            // The program's last words must not fill the pty and stall it.
            pollfd p{master, POLLIN, 0};
            char drain[4096];
            if (::poll(&p, 1, 10) > 0 && ::read(master, drain, sizeof drain) <= 0) break;
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(master);
    return r;
}

// "4.63 [4.34-6.09]": the median, the least and the most.
std::string spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", v[v.size() / 2], v.front(), v.back());
    return text;
}

// Runs `argv` RUNS times; false when it wrote nothing.
bool measure(const options& o, char** argv, bool trace, run_result& first_run,
             std::vector<double>& settled, std::vector<double>& first) {
    for (int run = 0; run < o.runs; ++run) {
        run_result r = one_run(o, argv, trace && run == 0);
        if (!r.ok) {
            std::fprintf(stderr, "startup_cpu: %s wrote nothing\n", argv[0]);
            return false;
        }
        settled.push_back(r.cpu_ms);
        first.push_back(r.first_cpu_ms);
        if (run == 0) first_run = std::move(r);
    }
    return true;
}

[[noreturn]] void usage() {
    std::fputs("usage: startup_cpu [-n RUNS] [-q QUIET_MS] [--esc] [--no-answer] [--trace] "
               "[--floor] [--term] -- PROGRAM [ARG...]\n",
               stderr);
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], Replay_flag) == 0) replay(argc - 2, argv + 2);
    options o;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "-n" && i + 1 < argc)
            o.runs = std::atoi(argv[++i]);
        else if (a == "-q" && i + 1 < argc)
            o.quiet_ms = std::atoi(argv[++i]);
        else if (a == "--esc")
            o.esc = true;
        else if (a == "--no-answer")
            o.answer = false;
        else if (a == "--trace")
            o.trace = true;
        else if (a == "--floor")
            o.floor = true;
        else if (a == "--term")
            o.term = true;
        else
            usage();
    }
    if (i >= argc || o.runs < 1 || o.quiet_ms < 1) usage();

    run_result first_run;
    std::vector<double> settled, first;
    if (!measure(o, argv + i, o.trace, first_run, settled, first)) return 1;
    std::printf("%s: own start-up CPU %s ms, to the first output %s ms (median [min-max] of %d "
                "runs), minor faults %ld\n",
                argv[i], spread(settled).c_str(), spread(first).c_str(), o.runs,
                first_run.minor_faults);
    if (!o.floor) return 0;

    // The replay: this very program, exec'd with the chunks of the first run.
    std::vector<std::string> words{"/proc/self/exe", Replay_flag};
    for (const chunk& c : first_run.output) {
        char word[48];
        std::snprintf(word, sizeof word, "%.2f:%ld", c.at_ms, c.bytes);
        words.emplace_back(word);
    }
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';
    words[0] = self;
    std::vector<char*> replay_argv;
    for (std::string& w : words)
        replay_argv.push_back(w.data());
    replay_argv.push_back(nullptr);
    options quiet = o;
    quiet.esc = false;
    quiet.answer = false;
    quiet.term = false;
    run_result replayed;
    std::vector<double> floor_settled, floor_first;
    if (!measure(quiet, replay_argv.data(), o.trace, replayed, floor_settled, floor_first))
        return 1;
    std::printf("%s: its output (%zu chunks, the same bytes at the same moments) written by a "
                "program that does nothing else: CPU %s ms, to the first output %s ms, minor "
                "faults %ld\n",
                argv[i], first_run.output.size(), spread(floor_settled).c_str(),
                spread(floor_first).c_str(), replayed.minor_faults);
    return 0;
}
