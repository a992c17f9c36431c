// SPDX-License-Identifier: MIT
// bvdisk export SOURCE... -o DIR: every AppleWorks and text file in the
// sources converted by the converter programs into DIR, mirroring where
// each came from, in parallel, with a report line for every file found.
// Targets are made whole before they are named and never replace a file
// (unless --force); a run stopped and started again goes on where it stopped.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "bvdisk/command_line.h"
#include "bvdisk/commands.h"
#include "bvdisk/converter_run.h"
#include "bvdisk/host_names.h"
#include "bvdisk/job_pool.h"
#include "bvdisk/progress.h"
#include "bvdisk/walker.h"

namespace bvdisk {

namespace {

// Runs an export as a pipeline of three kinds of thread. One thread walks the sources and submits
// jobs, the pool's workers fill unnamed targets in work_on, and the main thread takes finished
// jobs back, names their targets with place and writes the report. Naming and reporting thus
// happen in one thread, and a record is written after its target's fate is known. A stop signal
// sets this flag, which the workers, the walk and the main loop test so that each can wind down.
// The summary subcommand at the end counts the same kind of records from reports on disk.
std::atomic<bool> interrupted{false};
// Holds 0 until a stop signal arrives; run_export builds its exit status from it.
volatile sig_atomic_t stop_signal = 0;

// The flag is set before the converters are signalled, so a worker whose converter dies of that
// SIGTERM already finds interrupted true in classify.
void on_stop_signal(int sig) {
    stop_signal = sig;
    interrupted.store(true);
    stop_running_converters();
}

void catch_stop_signals() {
    // The zeroed flags leave out SA_RESTART, so a blocked system call may return EINTR after a
    // stop signal.
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

// One kind of file with the option that selects its format, the format used when the option is
// absent, and the converter for each format on offer.
struct choice {
    data_kind kind;
    const char* option;
    const char* fallback;
    std::vector<std::pair<const char*, const char*>> programs; // format, converter
};

// Each fallback must also appear in its programs list, or an export without that option would be
// turned down as an unknown format.
const std::vector<choice>& choices() {
    static const std::vector<choice> c = {
        {data_kind::awp, "awp", "txt", {{"txt", "awp2txt"}, {"wp", "awp2wp"}}},
        {data_kind::adb, "adb", "dbf", {{"dbf", "adb2dbf"}, {"dtf", "adb2dtf"}}},
        {data_kind::asp, "asp", "wk1", {{"wk1", "asp2wk1"}}},
        {data_kind::gwp, "gwp", "txt", {{"txt", "gwp2txt"}, {"wp", "gwp2wp"}}},
    };
    return c;
}

// The converters the options choose; false with a message when one is
// not a format we make or cannot be found.
bool choose_converters(const arguments& a, walk_setup& s) {
    for (const choice& c : choices()) {
        const std::string want = a.value(c.option, c.fallback);
        // With "none" the entry in by_kind keeps its default state and no converter is looked up.
        if (want == "none") continue;
        const char* program = nullptr;
        for (auto [format, name] : c.programs)
            if (want == format) program = name;
        if (!program) {
            complain(0, "--%s %s: not a format for these files (try --help)", c.option,
                     want.c_str());
            return false;
        }
        // The enum value serves as the index, so by_kind needs a place for every data_kind listed
        // in choices. For --awp wp the entry gets the path of awp2wp and the extension ".wp".
        conversion& conv = s.by_kind[static_cast<int>(c.kind)];
        conv.program = converter_path(program);
        conv.extension = "." + want;
        if (conv.program.empty()) {
            complain(0, "%s: the converter is not beside bvdisk nor on PATH", program);
            return false;
        }
    }
    return true;
}

// What a converter's run made of a file.
void classify(job& j, const converter_outcome& run) {
    std::vector<std::string> lines = causes_of(run);
    if (!run.started) {
        j.rec.result = result::refused;
        j.rec.cause = "the converter could not be started";
    } else if (run.status == 0) {
        // A converter that succeeds but still writes to standard error has something to say about
        // the result, so its lines become notes and the file counts as lossy.
        j.rec.result = lines.empty() ? result::converted : result::lossy;
        j.rec.notes = std::move(lines);
    } else if (interrupted.load() && run.status >= 128) {
        // A status of 128 or more, such as 143 for SIGTERM, during a stop means the converter was
        // probably ended by us; the job is marked unfinished instead of being recorded as refused.
        j.interrupted = true;
    } else {
        j.rec.result = result::refused;
        // Of several lines the first alone is kept as the cause; without any, the exit status
        // stands in.
        j.rec.cause = lines.empty()
                          ? "the converter failed (exit status " + std::to_string(run.status) + ")"
                          : lines.front();
    }
}

// Runs on a pool thread and touches nothing but its own job and the shared stop flag. It leaves
// either a filled, flushed target that place can name, a refused record with its cause, or a job
// marked interrupted.
void work_on(job& j, int out_fd) {
    if (interrupted.load()) {
        j.interrupted = true;
        return;
    }
    // The target starts out without its final name, so a failure from here on leaves no
    // half-written file under that name.
    if (!j.made.start(out_fd)) {
        j.rec.result = result::refused;
        j.rec.cause = std::string("the target cannot be made: ") + std::strerror(errno);
    } else if (j.what == job::work::convert) {
        classify(j, run_converter(j.converter, j.data, j.made.fd()));
    } else if (!j.made.write(j.data.data(), j.data.size())) {
        j.rec.result = result::refused;
        j.rec.cause = std::string("the target cannot be written: ") + std::strerror(errno);
    } else {
        j.rec.result = result::extracted;
    }
    // Flushed here, in parallel, not where targets are named one by one.
    if (j.rec.result != result::refused && !j.interrupted && !j.made.flush()) {
        // A failed flush overrides converted, lossy or extracted, so place will not name the
        // target.
        j.rec.result = result::refused;
        j.rec.cause = std::string("the target cannot be written: ") + std::strerror(errno);
    }
    // The source bytes have no further use: place and the report work from the record and the
    // finished target.
    j.data = {};
}

// The folder targets are named in: the last one stays open, since the
// jobs of one directory come one after another.
class target_folders {
  public:
    // Keeps a reference, so the host_tree must outlive this object.
    explicit target_folders(const host_tree& out) : out_(out) {}
    // A copy would close the same descriptor a second time.
    target_folders(const target_folders&) = delete;
    target_folders& operator=(const target_folders&) = delete;
    ~target_folders() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The descriptor stays owned by this object and is valid until a call with other parts;
    // callers must not close it. Asking for the same folder again returns it without reopening.
    int open(const std::vector<std::string>& parts) {
        if (fd_ >= 0 && parts == parts_) return fd_;
        if (fd_ >= 0) ::close(fd_);
        fd_ = out_.open_dir(parts);
        // After a failure fd_ is negative and the parts are empty, so the next call tries afresh
        // and nothing is closed twice.
        parts_ = fd_ >= 0 ? parts : std::vector<std::string>{};
        return fd_;
    }

  private:
    const host_tree& out_;
    std::vector<std::string> parts_;
    int fd_ = -1;
};

// Names a finished target; a name taken meanwhile is a target that exists.
void place(job& j, target_folders& folders, bool force) {
    if (j.what == job::work::report_only || j.rec.result == result::refused) {
        // A refused job has no target on disk, so the record must not name one.
        if (j.rec.result == result::refused) j.rec.target.clear();
        return;
    }
    const int dirfd = folders.open(j.out_dir);
    if (dirfd < 0 || !j.made.place(dirfd, j.out_name, force)) {
        // Saved at once, since the string and vector work below may change errno.
        const int err = errno;
        // The notes describe a conversion whose result was not put in place, so they go.
        j.rec.notes.clear();
        if (err == EEXIST) {
            // Here the record keeps its target, because a file of that name is there; the other
            // failures clear it.
            j.rec.result = result::exists;
            j.rec.cause = "the target exists (give --force to replace it)";
        } else {
            j.rec.result = result::refused;
            j.rec.cause = std::string("the target cannot be written: ") + std::strerror(err);
            j.rec.target.clear();
        }
    }
}

unsigned default_jobs() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is not known, and the pool needs at least
    // one worker.
    return n ? n : 1;
}

} // namespace

int run_export(int argc, char** argv, int first) {
    arguments a;
    if (!parse(argc, argv, first,
               {{'o', "output", true},
                {'j', "jobs", true},
                {'q', "quiet", false},
                {'v', "verbose", false},
                {'f', "force", false},
                {0, "raw", false},
                {0, "awp", true},
                {0, "adb", true},
                {0, "asp", true},
                {0, "gwp", true}},
               a))
        return Exit_usage;
    if (a.operands.empty() || !a.has("output"))
        return complain(Exit_usage, "export needs SOURCE... and -o DIR (try --help)");
    unsigned jobs = default_jobs();
    if (a.has("jobs")) {
        const std::string given = a.value("jobs");
        char* end = nullptr;
        const long n = std::strtol(given.c_str(), &end, 10);
        // Covers every bad form: "8x" stops at x, an empty value gives 0, and a number too large
        // for long comes back as LONG_MAX or LONG_MIN, outside 1 to 512.
        if (*end != '\0' || n < 1 || n > 512)
            return complain(Exit_usage, "-j %s: give a number of jobs from 1 to 512",
                            given.c_str());
        jobs = static_cast<unsigned>(n);
    }
    // A source that is not there is a mistake on the command line: said at
    // once, before anything is written.
    int missing = 0;
    // Goes through all the sources before returning, so one run names every missing one.
    for (const std::string& src : a.operands) {
        struct stat sb;
        if (::stat(src.c_str(), &sb) != 0)
            missing = complain(Exit_failed, "%s: %s", src.c_str(), std::strerror(errno));
    }
    if (missing) return missing;
    walk_setup s;
    s.raw = a.has("raw");
    s.force = a.has("force");
    if (!choose_converters(a, s)) return Exit_usage;

    const std::string dir = a.value("output");
    host_tree out;
    if (!out.open(dir, true))
        return complain(Exit_failed, "%s: %s", dir.c_str(), std::strerror(errno));
    // Done before the pool exists, when this run has no work files of its own.
    sweep_work_files(out.root_fd());
    earlier_runs earlier;
    // The old report has to be read before report.open gets hold of the same file for this run.
    if (!earlier.read(dir + "/" + Report_name))
        return complain(Exit_failed, "%s/%s: %s", dir.c_str(), Report_name, std::strerror(errno));
    report_writer report;
    if (!report.open(out.root_fd(), Report_name))
        return complain(Exit_failed, "%s/%s: %s", dir.c_str(), Report_name, std::strerror(errno));
    s.earlier = &earlier;
    s.out_fd = out.root_fd();
    struct stat out_stat;
    // Device and inode together identify the output directory whatever path leads to it.
    if (::fstat(out.root_fd(), &out_stat) == 0) {
        s.out_dev = out_stat.st_dev;
        s.out_ino = out_stat.st_ino;
    }
    s.stop = &interrupted;
    catch_stop_signals();

    const bool quiet = a.has("quiet"), verbose = a.has("verbose");
    progress_line progress(!quiet);
    job_pool pool(jobs, [&](job& j) { work_on(j, out.root_fd()); });
    walker w(s, [&](job j) { return pool.submit(std::move(j)); });
    std::atomic<bool> walk_finished{false};
    // The walk needs its own thread because this one must keep taking finished jobs while new ones
    // are submitted.
    std::thread walk([&] {
        for (const std::string& src : a.operands) {
            if (interrupted.load()) break;
            w.walk_source(src);
        }
        // Stored before the pool is closed, so the flag is already true when closing lets the main
        // loop come to its end.
        walk_finished.store(true);
        pool.close();
    });

    progress_figures fig;
    target_folders folders(out);
    int report_errors = 0;
    for (;;) {
        job j;
        const int got = pool.next_done(j, 200);
        // Tested before the job is looked at: one that comes back after a stop signal is neither
        // named nor reported, so the report does not claim it.
        if (interrupted.load()) break;
        fig.found = pool.submitted();
        fig.containers = w.containers();
        fig.walk_finished = walk_finished.load();
        // A negative result ends the loop, 0 means no job this time and just refreshes the
        // figures, and anything else delivers a job in j.
        if (got < 0) break;
        if (got == 0) {
            progress.update(fig);
            continue;
        }
        if (j.interrupted) break;
        // Must come before report.write, since placing can still change the result, cause, notes
        // and target of the record.
        place(j, folders, s.force);
        // The counter moves only when a write fails, so the message appears once while later
        // failures still count towards the exit status.
        if (!report.write(j.rec) && report_errors++ == 0) {
            progress.clear();
            complain(0, "%s/%s: %s", dir.c_str(), Report_name, std::strerror(errno));
        }
        // Replaces what an earlier run recorded under the same key, so the summary counts that
        // file once, with its latest result.
        earlier.results[record_key(j.rec.source, j.rec.path)] = j.rec.result;
        earlier.kinds[record_key(j.rec.source, j.rec.path)] = j.rec.kind;
        if (!j.container) {
            ++fig.done;
            fig.bytes += j.rec.size;
        }
        if (verbose) {
            progress.clear();
            // Prints "result: source:path -> target", leaving out the colon or the arrow when the
            // part after it is empty. The temporaries from for_terminal live until the call ends,
            // so their c_str pointers hold.
            std::printf("%s: %s%s%s%s%s\n", j.rec.result.c_str(),
                        for_terminal(j.rec.source).c_str(), j.rec.path.empty() ? "" : ":",
                        for_terminal(j.rec.path).c_str(), j.rec.target.empty() ? "" : " -> ",
                        for_terminal(j.rec.target).c_str());
            std::fflush(stdout);
        }
        progress.update(fig);
    }
    if (interrupted.load()) pool.stop();
    // Needed on every way out of the loop: the thread uses locals of this function, and destroying
    // a joinable std::thread ends the program.
    walk.join();
    progress.clear();
    if (interrupted.load()) {
        complain(0, "stopped; the same command goes on where this run stopped");
        // Follows the shell's convention: SIGINT, signal 2, gives 130 and SIGTERM gives 143.
        return 128 + (stop_signal ? stop_signal : SIGINT);
    }
    summary sum;
    // The map holds the results read from the earlier report together with those of this run, so
    // the totals and the exit status cover both.
    for (const auto& [key, res] : earlier.results) {
        const auto k = earlier.kinds.find(key);
        sum.count(k == earlier.kinds.end() ? "other" : k->second, res);
    }
    if (!quiet) sum.print(stdout);
    const int status = report_errors || sum.any_failed() ? Exit_failed : Exit_ok;
    return finish_output(status);
}

int run_summary(int argc, char** argv, int first) {
    arguments a;
    if (!parse(argc, argv, first, {}, a)) return Exit_usage;
    if (a.operands.empty()) return complain(Exit_usage, "summary needs REPORT... (try --help)");
    earlier_runs all;
    // The first path that cannot be read ends the command before any figures are printed.
    for (const std::string& path : a.operands)
        if (!all.read(path) || ::access(path.c_str(), R_OK) != 0)
            return complain(Exit_failed, "%s: %s", path.c_str(), std::strerror(errno));
    summary sum;
    for (const auto& [key, res] : all.results) {
        // A record whose kind is not known is still counted, under "other".
        const auto k = all.kinds.find(key);
        sum.count(k == all.kinds.end() ? "other" : k->second, res);
    }
    sum.print(stdout);
    return finish_output(sum.any_failed() ? Exit_failed : Exit_ok);
}

} // namespace bvdisk
