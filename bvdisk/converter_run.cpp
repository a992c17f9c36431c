// SPDX-License-Identifier: MIT
#include "bvdisk/converter_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <string_view>

#include "common/program_path.h"
#include "common/write_all.h"

// Starts a converter program with its standard streams tied to files, waits for it, and turns its
// exit and messages into a converter_outcome. The source and the messages sit in memory files, so
// the calling worker can simply wait without feeding or draining pipes. The pid table is the state
// shared between workers and the signal handler: a worker fills a slot after the spawn and clears
// it after the wait, and stop_running_converters signals whatever pids it finds there.
extern char** environ;

namespace bvdisk {

namespace {

// The pids of the converters running now, one slot a worker at most; a
// signal handler reads them.
constexpr std::size_t Max_running = 1024;
std::array<std::atomic<pid_t>, Max_running> running{};

std::size_t claim_slot(pid_t pid) {
    for (std::size_t i = 0; i < Max_running; ++i) {
        // Must be reset on each turn, since a failed exchange overwrites it with the pid found in
        // the slot.
        pid_t empty = 0;
        if (running[i].compare_exchange_strong(empty, pid)) return i;
    }
    // With no free slot the index is out of range, which the caller tests before clearing the
    // slot.
    return Max_running;
}

// A memory file holding `bytes`, read from its start; -1 on failure.
int memory_file(const char* name, const std::vector<unsigned char>& bytes) {
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (!io::write_all(fd, bytes.data(), bytes.size()) || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string read_all(int fd) {
    std::string out;
    // The child wrote through a duplicate of this descriptor and the two share one offset, which
    // now stands after its last byte.
    if (::lseek(fd, 0, SEEK_SET) != 0) return out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // Tested after the append, so the result can reach 65536 + 4096 bytes.
        if (out.size() > 65536) break; // a converter says a few lines; more is noise
    }
    return out;
}

} // namespace

std::string converter_path(const std::string& name) {
    return program_path::find_program(name);
}

converter_outcome run_converter(const std::string& path, const std::vector<unsigned char>& source,
                                int target_fd) {
    converter_outcome out;
    const int in = memory_file("bvdisk-source", source);
    const int err = ::memfd_create("bvdisk-messages", MFD_CLOEXEC);
    if (in < 0 || err < 0) {
        if (in >= 0) ::close(in);
        if (err >= 0) ::close(err);
        return out;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The duplicates on 0, 1 and 2 stay open across the exec, while the close-on-exec originals do
    // not.
    posix_spawn_file_actions_adddup2(&files, in, 0);
    posix_spawn_file_actions_adddup2(&files, target_fd, 1);
    posix_spawn_file_actions_adddup2(&files, err, 2);
    // The program gets the default dispositions and an empty mask.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigfillset(&defaults);
    // SIGKILL and SIGSTOP cannot have their disposition changed, so they are left out of the set.
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    // Without these flags the two sets above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole path.
    const std::string program = path.substr(path.rfind('/') + 1);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-"),
                          const_cast<char*>("-"), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, 0 meaning success; on failure the outcome keeps
    // started false and status -1.
    const int failed = ::posix_spawn(&pid, path.c_str(), &files, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    ::close(in);
    if (failed == 0) {
        out.started = true;
        const std::size_t slot = claim_slot(pid);
        int status = 0;
        // A stop signal caught by this thread can interrupt the wait, which then has to be resumed
        // so the child is reaped.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        if (slot < Max_running) running[slot].store(0);
        // An exit with 3 gives 3; an end by SIGTERM, signal 15, gives 143.
        out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        out.messages = read_all(err);
    }
    ::close(err);
    return out;
}

void stop_running_converters() {
    // Empty slots must be skipped, because kill with pid 0 would signal our own process group.
    for (std::atomic<pid_t>& p : running)
        if (const pid_t pid = p.load(); pid > 0) ::kill(pid, SIGTERM);
}

std::vector<std::string> causes_of(const converter_outcome& run) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < run.messages.size();) {
        std::size_t end = run.messages.find('\n', at);
        if (end == std::string::npos) end = run.messages.size();
        std::string l = run.messages.substr(at, end - at);
        at = end + 1;
        // Cuts at the first ": " alone, so "awp2txt: standard input: bad header: 7" ends up as
        // "bad header: 7" after the stream name is removed too. A line without ": " is kept whole.
        if (const std::size_t colon = l.find(": "); colon != std::string::npos)
            l.erase(0, colon + 2);
        for (const std::string_view stream : {"standard input: ", "standard output: "})
            if (l.rfind(stream, 0) == 0) l.erase(0, stream.size());
        if (!l.empty()) lines.push_back(l);
    }
    return lines;
}

} // namespace bvdisk
