// SPDX-License-Identifier: MIT
// Running a converter: the program is looked for beside our executable,
// then on PATH (absolute entries only), never in the start or current
// directory, whose contents anybody may have put there. It is started
// directly (no shell, so no name can change what runs) with host paths as
// arguments, in a session of its own away from the terminal, standard
// input and output on /dev/null, standard error into a pipe whose first
// line says why it failed, no other descriptors inherited, and it never
// outlives us. Keys typed while it works are thrown away; Esc stops it.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/program_path.h"
#include "common/work_file_name.h"
#include "disks/edit/working_copy.h"
#include "platform/dos/dos_drive.h"
#include "platform/pc.h"

extern char** environ;

namespace dos {
namespace detail {
namespace {

// How long a converter asked to stop may take before it is killed.
constexpr int Grace_ms = 1000;

// Waiting with no back end to read keys: for the converter alone.
pc::busy_result wait_only(int fd, int timeout_ms) {
    if (fd < 0 && timeout_ms < 0) return pc::busy_result::timeout; // nothing could end it
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, fd >= 0 ? 1 : 0, timeout_ms) > 0 ? pc::busy_result::ready
                                                       : pc::busy_result::timeout;
}

busy_wait_fn busy_wait = wait_only;

// The converter now running, for the ways out that cannot come back here
// (fatal signals, exit): its pid, and the target it is writing when that
// did not exist before, as a fixed buffer a signal handler can use.
volatile sig_atomic_t running_pid = 0;
char new_target[PATH_MAX];
volatile sig_atomic_t new_target_set = 0;

using program_path::find_program;

// The child's working directory: the current directory of the current drive.
std::string working_directory() {
    dos_state& s = state();
    const drive_state& d = s.drives[s.current];
    struct stat sb;
    std::string dir = host_dir(s.current, d.cwd_host);
    if (::stat(dir.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) return dir;
    return s.host_start;
}

std::int64_t now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void sleep_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

// Asks `pid` to end. A stopped process acts on nothing but SIGKILL and
// SIGCONT: it is woken, and takes the SIGTERM waiting for it.
void ask_to_end(pid_t pid) {
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
}

// Stops `pid`: terminate, then kill once the grace time is over; reaps it.
// Async-signal-safe.
void terminate_and_reap(pid_t pid) {
    ask_to_end(pid);
    for (int waited = 0; waited < Grace_ms; waited += 10) {
        if (::waitpid(pid, nullptr, WNOHANG) != 0) return;
        sleep_ms(10);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

// The child's side of the start, between fork and exec: only
// async-signal-safe calls. Never returns; a failure is written to `report`.
[[noreturn]] void become_converter(const char* path, char* const* argv, const char* cwd,
                                   pid_t parent, int report, int errors) {
    // Dispositions and the mask come from our handlers; the program gets the
    // defaults, ignored signals included.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    // A session of its own: no controlling terminal, so not even /dev/tty
    // lets it write over the screen, and the terminal's hangup is not its.
    ::setsid();
    // Terminated when we die, even by SIGKILL (the converters remove their
    // work file on SIGTERM). We are one thread, so the thread that forked
    // lives as long as we do. If we died before this took hold, go now.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 ||
        ::dup2(errors >= 0 ? errors : null, 2) < 0)
        ::_exit(127);
    // Every other descriptor closes at exec (the report pipe too, which
    // tells the parent the exec worked).
    if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
        for (int fd = 3; fd < 65536; ++fd)
            if (fd != report) ::close(fd);
    }
    if (::chdir(cwd) != 0) {
        const int err = errno;
        [[maybe_unused]] ssize_t n = ::write(report, &err, sizeof err);
        ::_exit(127);
    }
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path, argv, environ);
    const int err = errno;
    [[maybe_unused]] ssize_t n = ::write(report, &err, sizeof err);
    ::_exit(127);
}

// A pipe whose ends lie above the standard descriptors, which the child
// replaces; false when none could be had.
bool high_pipe(int (&ends)[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    for (int& fd : ends)
        if (fd <= 2) {
            const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
            fd = high;
        }
    if (ends[0] >= 0 && ends[1] >= 0) return true;
    for (int fd : ends)
        if (fd >= 0) ::close(fd);
    return false;
}

// Starts the converter with `errors` as its standard error (-1: none);
// -1 when it could not be started.
pid_t start(const std::string& path, std::vector<char*>& argv, const std::string& cwd, int errors) {
    int report[2];
    if (!high_pipe(report)) return -1;
    // No handler of ours may run in the child before its dispositions are reset.
    sigset_t all, old;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        become_converter(path.c_str(), argv.data(), cwd.c_str(), parent, report[1], errors);
    }
    if (pid > 0) running_pid = pid;
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return -1;
    }
    int err = 0;
    ssize_t got;
    while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    if (got > 0) { // exec failed
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        running_pid = 0;
        return -1;
    }
    return pid;
}

// The first line the converter wrote on standard error, for the user: its
// own name in front and the host paths it was given (a private copy's
// among them) cut to their last component, which is what the user knows.
void first_error_line(int fd, const char* program, const std::vector<std::string>& hosts, char* why,
                      int why_size) {
    char buf[512];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf - 1)) < 0 && errno == EINTR) {}
    if (n <= 0) return;
    std::string line(buf, static_cast<std::size_t>(n));
    line = line.substr(0, line.find('\n'));
    if (const std::string own = std::string(program) + ": "; line.rfind(own, 0) == 0)
        line.erase(0, own.size());
    // The longest first, so that a path that begins another is not cut in it.
    std::vector<std::string> paths = hosts;
    std::sort(paths.begin(), paths.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& h : paths)
        for (std::size_t at; !h.empty() && (at = line.find(h)) != std::string::npos;)
            line.replace(at, h.size(), h.substr(h.rfind('/') + 1));
    std::snprintf(why, static_cast<std::size_t>(why_size), "%s", line.c_str());
}

struct target_before {
    std::string path;
    bool existed = false;
};

// After a stop: a target the run created goes, and so do the converters'
// work files beside it made since the run began (where the file system
// has no unnamed ones). A target that was there before is left alone: the
// converters only ever replace it by renaming a finished file over it.
void remove_leftovers(const target_before& target, std::time_t started) {
    struct stat sb;
    if (!target.existed && ::lstat(target.path.c_str(), &sb) == 0 && !S_ISDIR(sb.st_mode))
        ::unlink(target.path.c_str());
    const std::string dir = parent_of(target.path);
    const std::string base = target.path.substr(target.path.rfind('/') + 1);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        if (!work_file::is_work_file_of(e->d_name, base)) continue;
        const std::string work = dir + "/" + e->d_name;
        if (::lstat(work.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_mtime >= started)
            ::unlink(work.c_str());
    }
    ::closedir(d);
}

// Puts the sentence `text` into `why`, when there is room for it.
void say(char* why, int why_size, const char* text) {
    if (why && why_size > 0) std::snprintf(why, static_cast<std::size_t>(why_size), "%s", text);
}

} // namespace
} // namespace detail

using namespace detail;

void set_busy_wait(busy_wait_fn wait) {
    busy_wait = wait ? wait : wait_only;
}

void end_running_program() {
    const pid_t pid = running_pid;
    if (pid > 0) {
        // Asked before it is forgotten, so that a signal ending us in
        // between still leaves it woken and told to end.
        ask_to_end(pid);
        running_pid = 0;
        terminate_and_reap(pid);
        if (new_target_set) ::unlink(new_target);
        new_target_set = 0;
    }
    // Also after the converter, while what it made goes into an image.
    remove_stage_now();
    disk::remove_working_copy_now();
}

int run(const char* program, const char* const* args, int nargs, char* why, int why_size) {
    if (why && why_size > 0) why[0] = '\0';
    if (!program || !*program || std::strchr(program, '/') || nargs < 0 || (nargs > 0 && !args))
        return -1;
    const std::string path = find_program(program);
    if (path.empty()) return -1;

    std::vector<std::string> hosts;
    image_stage stage; // files inside disk images are given as private copies
    resolved r;        // the last one: the file the program writes
    for (int i = 0; i < nargs; ++i) {
        std::string host;
        if (!args[i] || !resolve(args[i], want::creatable, r) ||
            !drive_of(r.drive).stand_in(r, stage, host)) {
            say(why, why_size, stage.why()[0] ? stage.why() : cause_of(errno));
            return -1;
        }
        hosts.push_back(std::move(host));
    }
    // A file already in an image is never replaced: the converter would be
    // given a copy of it, and its result put in the file's place.
    const auto exists = [&] {
        std::string name = r.dos.back();
        for (char& c : name)
            c = ascii::lower(c);
        return name + " exists";
    };
    if (nargs > 0 && r.exists && stage.copied_out(r)) {
        if (!drive_of(r.drive).may_change()) { // a write-protected disk says so first
            say(why, why_size, cause_of(errno));
            return -1;
        }
        say(why, why_size, exists().c_str());
        errno = EEXIST;
        return -1;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (std::string& h : hosts)
        argv.push_back(h.data());
    argv.push_back(nullptr);

    target_before target;
    if (!hosts.empty()) {
        struct stat sb;
        target.path = hosts.back();
        target.existed = ::lstat(target.path.c_str(), &sb) == 0;
        if (!target.existed && target.path.size() < sizeof new_target) {
            std::memcpy(new_target, target.path.c_str(), target.path.size() + 1);
            new_target_set = 1;
        }
    }
    // A way out through exit() (the terminal gone) stops it too.
    static const bool registered = std::atexit([] { end_running_program(); }) == 0;
    (void)registered;

    // Its standard error: a pipe read once it has ended. Writes never
    // block it: past what the pipe holds they fail, and only the first
    // line is wanted.
    int errors[2] = {-1, -1};
    if (high_pipe(errors)) ::fcntl(errors[1], F_SETFL, O_NONBLOCK);
    const std::time_t started = std::time(nullptr) - 1; // file times may lag the clock a little
    const pid_t pid = start(path, argv, working_directory(), errors[1]);
    if (errors[1] >= 0) ::close(errors[1]);
    if (pid < 0) {
        if (errors[0] >= 0) ::close(errors[0]);
        new_target_set = 0;
        return -1;
    }
    // Readable once the child has ended; without pidfds, look every 20 ms.
    const int done = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const int slice = done >= 0 ? -1 : 20;

    int status = 0;
    bool stopped = false, killed = false;
    std::int64_t kill_at = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) break;
        int wait = slice;
        if (stopped && !killed) {
            const std::int64_t left = kill_at - now_ms();
            if (left <= 0) {
                ::kill(pid, SIGKILL);
                killed = true;
            } else if (wait < 0 || left < wait) {
                wait = static_cast<int>(left);
            }
        }
        if (busy_wait(done, wait) == pc::busy_result::esc && !stopped) {
            stopped = true;
            ask_to_end(pid);
            kill_at = now_ms() + Grace_ms;
        }
    }
    running_pid = 0;
    new_target_set = 0;
    if (done >= 0) ::close(done);
    busy_wait(-1, 0);      // what was typed up to the end goes too
    forget_all_listings(); // whatever the converter wrote is not in them
    // The file now under the target's name is the one this run made: a file
    // a panel showed there before no longer holds the name to itself.
    if (nargs > 0 && r.names && r.id != No_name) r.names->note_seen(r.id, file_key{});
    const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (errors[0] >= 0) {
        if (!stopped && !succeeded && why && why_size > 0)
            first_error_line(errors[0], program, hosts, why, why_size);
        ::close(errors[0]);
    }
    if (stopped) {
        if (!target.path.empty()) remove_leftovers(target, started);
        return Run_stopped;
    }
    // What it made for a disk image goes in only when it succeeded.
    if (succeeded && !stage.commit()) {
        // Another program may have put a file of that name there meanwhile.
        const std::string taken = errno == EEXIST ? exists() : std::string();
        say(why, why_size,
            stage.why()[0]   ? stage.why()
            : !taken.empty() ? taken.c_str()
                             : cause_of(errno));
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        // A file-size limit ends a program that writes past it.
        if (WTERMSIG(status) == SIGXFSZ) say(why, why_size, cause_of(EFBIG));
        return 128 + WTERMSIG(status);
    }
    return -1;
}

} // namespace dos
