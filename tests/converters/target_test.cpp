// SPDX-License-Identifier: MIT
// The rules for targets: an existing target is replaced only when asked,
// and then only a regular file the user may write; a symbolic link is never
// written through; names up to the longest a file system takes work; and a
// converter killed by any signal leaves no work file behind.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "common/work_file_name.h"
#include "support.h"
#include "support/byte_io.h"
#include "support/target_file.h"

extern char** environ;

using namespace convtest;

namespace {

const char* const Awp2txt = AWP2TXT_PATH;
const char* const Txt2awp = TXT2AWP_PATH;

struct special_target {
    const char* what;
    // Makes the target in `dir` (false: cannot be made here, skip it).
    std::function<bool(const scratch_dir& dir, const fs::path& target)> make;
    const char* says; // what follows the target's name, with --force
    bool is_file;     // without --force, refused only as existing
};

bool Link(const fs::path& t, const char* to) {
    fs::create_symlink(to, t);
    return true;
}

TEST(ConverterTargets, RefuseWhatIsNotARegularFileTheUserMayWrite) {
    const special_target cases[] = {
        {"a write-protected file (0444), even for root",
         [](const scratch_dir&, const fs::path& t) {
             WriteFile(t, "keep me\r\n");
             return ::chmod(t.c_str(), 0444) == 0;
         },
         ": is write-protected", true},
        {"a FIFO",
         [](const scratch_dir&, const fs::path& t) { return ::mkfifo(t.c_str(), 0644) == 0; },
         ": is a FIFO, not a regular file", false},
        {"a character device",
         [](const scratch_dir&, const fs::path& t) {
             return ::mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         ": is a character device, not a regular file", false},
        {"a directory",
         [](const scratch_dir&, const fs::path& t) { return fs::create_directory(t); },
         ": is a directory", false},
        {"a link to a file the user may write",
         [](const scratch_dir& d, const fs::path& t) {
             WriteFile(d / "real.txt", "keep me too\r\n");
             return Link(t, "real.txt");
         },
         " is a symbolic link", false},
        {"a link to a file outside the directory",
         [](const scratch_dir& d, const fs::path& t) {
             fs::create_directory(d / "sub");
             WriteFile(d / "sub" / "real.txt", "elsewhere\r\n");
             fs::create_symlink("real.txt", d / "sub" / "link.txt"); // a link to a link
             return Link(t, "sub/link.txt");
         },
         " is a symbolic link", false},
        {"a link to /dev/stdout",
         [](const scratch_dir&, const fs::path& t) { return Link(t, "/dev/stdout"); },
         " is a symbolic link", false},
        {"a link to a file that does not exist",
         [](const scratch_dir&, const fs::path& t) { return Link(t, "nothere.txt"); },
         " is a symbolic link", false},
    };
    const std::string aw51 = ReadSample("aw51test.awp");
    for (const auto& c : cases) {
        for (bool force : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (force ? ", with --force" : ""));
            scratch_dir dir;
            WriteFile(dir / "in.awp", aw51);
            fs::path target = dir / "out.txt";
            if (!c.make(dir, target)) {
                ADD_FAILURE() << "cannot make the case here: " << std::strerror(errno);
                continue;
            }
            struct stat before {};
            ASSERT_EQ(::lstat(target.c_str(), &before), 0);
            std::string old_contents = ReadFile(target);
            const std::map<std::string, std::string> old_files = dir.contents();

            std::vector<std::string> args{(dir / "in.awp").string(), target.string()};
            if (force) args.insert(args.begin(), "--force");
            run_result r = RunProgram(Awp2txt, args);
            EXPECT_EQ(r.status, 1);
            const std::string says = !force && c.is_file ? " exists" : c.says;
            EXPECT_EQ(r.err.rfind("awp2txt: " + target.string() + says, 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            struct stat after {};
            ASSERT_EQ(::lstat(target.c_str(), &after), 0) << "the target is still there";
            EXPECT_EQ(after.st_ino, before.st_ino) << "and is the same file";
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(dir.contents(), old_files) << "every file as it was, nothing new";
        }
    }
}

// Every program, on a source it converts: an existing target is kept byte
// for byte unless --force is given, and a link given as the target leaves
// the file it names alone even then.
TEST(ConverterTargets, EveryProgramKeepsAnExistingTargetUnlessForced) {
    const std::string text = "Dear reader,\r\nthis is a memo.\r\n";
    const struct {
        const char* program;
        std::string source;
    } cases[] = {
        {"awp2txt", ReadSample("aw51test.awp")},
        {"awp2wp", ReadSample("aw51test.awp")},
        {"txt2awp", text},
        {"gwp2txt", "Hello\r"},
        {"gwp2wp", "Hello\r"},
        {"txt2gwp", text},
        {"wp2awp", ReadFile(DosSamplePath("tika-test51.wp"))},
        {"wp2gwp", ReadFile(DosSamplePath("tika-test51.wp"))},
        {"asp2wk1", ReadSample("mathquiz.asp")},
        {"wk12asp", ReadFile(DosSamplePath("ksbase.wk1"))},
        {"adb2dbf", ReadSample("presidnt.adb")},
        {"adb2dtf", ReadSample("presidnt.adb")},
        {"dbf2adb", ReadFile(DosSamplePath("people.dbf"))},
        {"dtf2adb", "\"Name\",\"Town\"\r\n\"Ann\",\"Bern\"\r\n"},
    };
    const std::string old = "an unrelated file of the same name\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string program = std::string(CONVERTERS_DIR) + "/" + c.program;
        scratch_dir dir;
        const std::string in = (dir / "in").string(), target = (dir / "out").string();
        WriteFile(in, c.source);
        WriteFile(target, old);
        ::chmod(target.c_str(), 0640);

        run_result r = RunProgram(program.c_str(), {in, target});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(c.program) + ": " + target + " exists\n");
        EXPECT_EQ(ReadFile(target), old);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"in", "out"}));

        for (const char* force : {"-f", "--force"}) {
            WriteFile(target, old);
            r = RunProgram(program.c_str(), {force, in, target});
            EXPECT_EQ(r.status, 0) << force << ": " << r.err;
            EXPECT_NE(ReadFile(target), old) << force;
            EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
                << "keeps the permissions of the file it replaces";
        }

        fs::remove(target);
        fs::create_directory(dir / "elsewhere");
        WriteFile(dir / "elsewhere" / "doc", old);
        fs::create_symlink("elsewhere/doc", target);
        for (bool force : {false, true}) {
            r = RunProgram(program.c_str(), force ? std::vector<std::string>{"-f", in, target}
                                                  : std::vector<std::string>{in, target});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, std::string(c.program) + ": " + target + " is a symbolic link\n");
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
            EXPECT_EQ(ReadFile(dir / "elsewhere" / "doc"), old);
        }
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"elsewhere", "in", "out"}));

        // Standard output is not a file that exists.
        r = RunProgram(program.c_str(), {in, "-"});
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// Another user's file in a directory anyone may write: the rename would
// succeed, but the file is not the user's to replace.
TEST(ConverterTargets, RefuseAFileTheUserMayNotWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the converter as another user";
    scratch_dir dir;
    ::chmod(dir.path().c_str(), 0777);
    WriteFile(dir / "in.txt", "hello\n");
    WriteFile(dir / "theirs.awp", "not yours\r\n");
    ::chmod((dir / "in.txt").c_str(), 0644);
    ::chmod((dir / "theirs.awp").c_str(), 0644);
    // The other user may not reach the build tree (a checkout in a private
    // directory): the converter runs from a copy in a directory they may enter.
    scratch_dir programs;
    ::chmod(programs.path().c_str(), 0755);
    const fs::path converter = programs / "txt2awp";
    fs::copy_file(Txt2awp, converter);
    ::chmod(converter.c_str(), 0755);
    scratch_dir logs;
    std::string err_path = (logs / "err").string();
    std::string in = (dir / "in.txt").string(), target = (dir / "theirs.awp").string();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
        ::execl(converter.c_str(), converter.c_str(), "--force", in.c_str(), target.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(125);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 126) << "cannot become another user here";
    if (WEXITSTATUS(status) == 125)
        GTEST_SKIP() << "another user cannot reach " << programs.path() << " (a private TMPDIR?)";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFile(logs / "err").find("may not be written by you"), std::string::npos)
        << ReadFile(logs / "err");
    EXPECT_EQ(ReadFile(dir / "theirs.awp"), "not yours\r\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.txt", "theirs.awp"}));
}

TEST(ConverterTargets, NamesOfUpTo255BytesWork) {
    for (std::size_t length : {248u, 251u, 255u}) {
        SCOPED_TRACE(length);
        scratch_dir dir;
        WriteFile(dir / "in.txt", "a long name\n");
        // Both new and replaced, and a name cut inside a UTF-8 character.
        std::string name = std::string(length - 6, 'n') + "\xC3\xA9.awp";
        run_result r =
            RunProgram(Txt2awp, {(dir / "in.txt").string(), (dir / name.c_str()).string()});
        EXPECT_EQ(r.status, 0) << r.err;
        r = RunProgram(Txt2awp, {"-f", (dir / "in.txt").string(), (dir / name.c_str()).string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.txt", name}));
        EXPECT_EQ(WalkWrittenAwp(ReadFile(dir / name.c_str())).paragraphs,
                  std::vector<std::string>{"a long name"});
    }
}

// A converter started on a FIFO as its source, so that it waits, with its
// work file open, for as long as the test likes.
class stalled_converter {
  public:
    stalled_converter(const scratch_dir& dir, const char* program, const fs::path& target,
                      const std::string& head, bool force = true)
        : dir_(dir) {
        fifo_ = dir / "source.fifo";
        EXPECT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        // Allowed to replace an old target, so that it gets as far as writing.
        std::vector<std::string> args{fifo_.string(), target.string()};
        if (force) args.insert(args.begin(), "-f");
        std::vector<char*> argv{const_cast<char*>(program)};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        EXPECT_EQ(posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        feed_ = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(feed_, 0);
        EXPECT_EQ(::write(feed_, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    }
    ~stalled_converter() {
        if (feed_ >= 0) ::close(feed_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // True once the converter holds a work file in the directory.
    bool waits_with_work_file() const {
        std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
        for (int tries = 0; tries < 1000; ++tries) {
            std::error_code ec;
            for (auto& e : fs::directory_iterator(fds, ec)) {
                std::string to = fs::read_symlink(e.path(), ec).string();
                if (to.rfind(dir_.path().string() + "/", 0) == 0 && to != fifo_.string())
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Gives it the rest of its source; its exit status (-1: a signal).
    int finish(const std::string& rest) {
        EXPECT_EQ(::write(feed_, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
        ::close(feed_);
        feed_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Sends `sig`; the signal that ended it, or 0 when it exited.
    int stop(int sig) {
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

  private:
    const scratch_dir& dir_;
    fs::path fifo_;
    pid_t pid_ = 0;
    int feed_ = -1;
};

TEST(ConverterTargets, AConverterKilledByAnySignalLeavesNothingBehind) {
    const std::string aw51 = ReadSample("aw51test.awp");
    for (int sig : {SIGKILL, SIGSEGV, SIGTERM, SIGUSR1, SIGALRM}) {
        for (bool old_target : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (old_target ? ", over an old target" : ""));
            scratch_dir dir;
            fs::path target = dir / "out.txt";
            if (old_target) WriteFile(target, "precious\r\n");
            std::vector<std::string> before;
            {
                stalled_converter conv(dir, Awp2txt, target, aw51.substr(0, 500));
                before = dir.names();
                ASSERT_TRUE(conv.waits_with_work_file());
                // (The sanitizer build turns a SIGSEGV into an abort.)
                EXPECT_NE(conv.stop(sig), 0) << "ended by a signal";
            }
            std::vector<std::string> after = dir.names();
            before.erase(std::remove(before.begin(), before.end(), "source.fifo"), before.end());
            after.erase(std::remove(after.begin(), after.end(), "source.fifo"), after.end());
            EXPECT_EQ(after, (old_target ? std::vector<std::string>{"out.txt"}
                                         : std::vector<std::string>{}));
            if (old_target) {
                EXPECT_EQ(ReadFile(target), "precious\r\n");
            }
        }
    }
}

// The target is looked at when the converter starts and again as the
// finished file is put in place: a file that appeared meanwhile is kept.
TEST(ConverterTargets, ATargetMadeDuringTheConversionIsNotReplaced) {
    const std::string aw51 = ReadSample("aw51test.awp");
    scratch_dir dir;
    fs::path target = dir / "out.txt";
    stalled_converter conv(dir, Awp2txt, target, aw51.substr(0, 500), false);
    ASSERT_TRUE(conv.waits_with_work_file());
    WriteFile(target, "made meanwhile\r\n");
    EXPECT_EQ(conv.finish(aw51.substr(500)), 1);
    EXPECT_EQ(ReadFile(target), "made meanwhile\r\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.txt", "source.fifo"}));

    // The same for a named work file, and for a link made meanwhile.
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        scratch_dir d;
        conv::target_file t;
        std::string why;
        ASSERT_TRUE(t.open((d / "out.txt").c_str(), why, conv::target_file::work_kind::named))
            << why;
        ASSERT_EQ(::write(t.fd(), "new", 3), 3);
        WriteFile(d / "other.txt", "made meanwhile");
        if (link)
            fs::create_symlink("other.txt", d / "out.txt");
        else
            fs::rename(d / "other.txt", d / "out.txt");
        EXPECT_FALSE(t.commit());
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(ReadFile(d / "out.txt"), "made meanwhile");
        EXPECT_EQ(d.names().size(), link ? 2u : 1u) << "no work file left";
    }
}

TEST(ConverterTargets, AFileSizeLimitKillsTheConverterAndLeavesNothing) {
    scratch_dir dir;
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "a line of text that makes the target grow past the limit\n";
    WriteFile(dir / "in.txt", text);
    // ulimit -f counts blocks of 512 or 1024 bytes by shell: either way far
    // less than the output.
    run_result r = RunProgram("/bin/sh", {"-c", "ulimit -f 8; exec \"$0\" \"$@\"", Txt2awp,
                                          (dir / "in.txt").string(), (dir / "out.awp").string()});
    EXPECT_EQ(r.status, -1) << "killed by SIGXFSZ: " << r.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"in.txt"});
}

// Where the file system has no unnamed files, the named work file must go
// with every catchable signal that ends the program.
TEST(ConverterTargets, ANamedWorkFileGoesWithEveryFatalSignal) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGUSR1,
                    SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGRTMIN}) {
        SCOPED_TRACE(strsignal(sig));
        scratch_dir dir;
        std::string long_name(255, 'x');
        for (const std::string& name : {std::string("out.txt"), long_name}) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                conv::target_file t;
                std::string why;
                bool named =
                    t.open((dir.path() / name).c_str(), why, conv::target_file::work_kind::named) &&
                    !t.unnamed() && ::write(t.fd(), "partial", 7) == 7;
                // A hidden work file is there now, or the child says so.
                if (!named || dir.names().size() != 1) ::_exit(3);
                ::kill(::getpid(), sig);
                ::_exit(4);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), sig);
            EXPECT_TRUE(dir.names().empty());
        }
    }
}

// The shell removes what a converter it stopped left behind by the work
// file's name: the name a converter makes is the one it looks for, and not
// another target's, beside long names cut inside a character too.
TEST(ConverterTargets, TheWorkFileNameIsTheOneTheShellLooksFor) {
    std::string cut_in_a_character(250, 'x');
    for (int i = 0; i < 2; ++i)
        cut_in_a_character += "\xc3\xa9"; // 254 bytes; a cut at 247 falls inside one
    for (const std::string& base :
         {std::string("out.txt"), std::string(255, 'x'), cut_in_a_character}) {
        SCOPED_TRACE(base.size());
        scratch_dir dir;
        conv::target_file t;
        std::string why;
        ASSERT_TRUE(t.open((dir.path() / base).c_str(), why, conv::target_file::work_kind::named))
            << why;
        const auto names = dir.names();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(work_file::is_work_file_of(names[0], base)) << names[0];
        // Long names that begin alike share their work files' names.
        if (base.size() < 200) {
            EXPECT_FALSE(work_file::is_work_file_of(names[0], base.substr(0, base.size() - 2)));
        }
        EXPECT_FALSE(work_file::is_work_file_of(names[0], "o" + base));
    }
}

TEST(ConverterTargets, AnUnnamedWorkFileIsUsedWhereTheFileSystemHasThem) {
    scratch_dir dir;
    conv::target_file t;
    std::string why;
    ASSERT_TRUE(t.open((dir / "out.txt").c_str(), why)) << why;
    if (!t.unnamed()) GTEST_SKIP() << "this file system has no unnamed files";
    EXPECT_EQ(::write(t.fd(), "done", 4), 4);
    EXPECT_TRUE(dir.names().empty()) << "nothing shows while it is written";
    ASSERT_TRUE(t.commit());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(ReadFile(dir / "out.txt"), "done");
}

// A target of many megabytes, written in pieces of every size with a flush
// in the middle and the writer's early write-back under way: every byte of
// it comes back, in its place.
TEST(ConverterTargets, ALargeTargetKeepsEveryByteWhateverWayItWasWritten) {
    scratch_dir dir;
    conv::target_file t;
    std::string why;
    ASSERT_TRUE(t.open((dir / "out.bin").c_str(), why)) << why;
    std::string expected;
    {
        conv::fd_sink sink(t.fd(), true);
        conv::writer w(sink);
        std::string piece;
        for (std::size_t n = 1; expected.size() < (14u << 20); n = n * 7 % 70001 + 1) {
            piece.assign(n, '\0');
            for (std::size_t i = 0; i < n; ++i)
                piece[i] = static_cast<char>((expected.size() + i) * 131 >> 3);
            w.put(reinterpret_cast<const unsigned char*>(piece.data()), n);
            expected += piece;
            if (expected.size() > (11u << 20) && expected.size() - n <= (11u << 20)) {
                ASSERT_TRUE(w.flush());
            }
        }
        ASSERT_TRUE(w.flush());
    }
    ASSERT_TRUE(t.commit());
    std::string got = ReadFile(dir / "out.bin");
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes differ";
}

} // namespace
