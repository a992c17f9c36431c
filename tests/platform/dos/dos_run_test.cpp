// SPDX-License-Identifier: MIT
// Running a converter: where it is looked for, no shell between us and the
// program, host paths passed literally, standard streams on /dev/null, the
// exit status; keys typed meanwhile thrown away, Esc stopping it, and no
// converter outliving us.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "dos_test_util.h"
#include "platform/pc.h"
#include "platform/pc_test.h"

namespace {

using strings = std::vector<std::string>;
using std::chrono::steady_clock;

class DosRun : public dos_test::drive_c {
  protected:
    // Stand-in converters live in bin/, an absolute PATH entry.
    void SetUp() override {
        drive_c::SetUp();
        tree.mkdir("bin");
        const char* path = std::getenv("PATH");
        old_path = path ? path : "/usr/bin:/bin";
        ::setenv("PATH", (host("bin") + ":" + old_path).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path.c_str(), 1);
        drive_c::TearDown();
    }
    std::string old_path;

    void write_program(const std::string& name, const std::string& script) {
        tree.write(name, script);
        ASSERT_EQ(::chmod(host(name).c_str(), 0755), 0);
    }

    // A stand-in converter: records its arguments (NUL-separated), its
    // working directory and its standard streams, then runs `body_end`.
    void write_recorder(const std::string& name, const std::string& body_end) {
        const std::string script =
            "#!/bin/sh\n"
            "out='" +
            host("record") +
            "'\n"
            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.args\"\n"
            "pwd > \"$out.cwd\"\n"
            "std=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
            "printf '%s\\n' \"$std\" > \"$out.std\"\n" +
            "awk '{print $6}' /proc/$$/stat > \"$out.sid\"\n" + body_end;
        write_program("bin/" + name, script);
    }
    strings recorded_args() {
        strings out;
        const std::string all = tree.read("record.args");
        for (std::size_t i = 0; i < all.size();) {
            const std::size_t z = all.find('\0', i);
            out.push_back(all.substr(i, z - i));
            i = z + 1;
        }
        return out;
    }
};

TEST_F(DosRun, NamesFullOfShellCharactersArePassedLiterally) {
    write_recorder("rec2txt", "exit 0\n");
    const strings nasty = {
        "a;touch pwned1.txt",    "$(touch pwned2).txt",
        "`touch pwned3`.txt",    "it's \"quoted\".txt",
        "x && touch pwned4.txt", "p | touch pwned5.txt",
        "new\nline.txt",         "$HOME.txt",
    };
    tree.mkdir("in");
    for (const std::string& n : nasty)
        tree.write("in/" + n, "");

    // Each file is reached by its 8.3 alias; the converter must see the host name.
    strings args_dos, expected;
    for (const std::string& alias : dos_test::names("C:\\IN\\*.*", 0))
        args_dos.push_back("C:\\IN\\" + alias);
    ASSERT_EQ(args_dos.size(), nasty.size());
    args_dos.push_back("C:\\IN\\$(id)`x`.txt"); // a target to be created
    std::vector<const char*> args;
    for (const std::string& a : args_dos)
        args.push_back(a.c_str());
    for (const std::string& a : args_dos) {
        char buf[512];
        ASSERT_TRUE(dos::host_path(a.c_str(), buf, sizeof buf)) << a;
        expected.push_back(buf);
    }

    EXPECT_EQ(dos::run("rec2txt", args.data(), static_cast<int>(args.size())), 0);
    EXPECT_EQ(recorded_args(), expected);
    strings got = recorded_args();
    std::sort(got.begin(), got.end());
    strings want;
    for (const std::string& n : nasty)
        want.push_back(host("in/" + n));
    want.push_back(host("in/$(id)`x`.txt"));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree.root()))
        EXPECT_FALSE(e.path().filename().string().starts_with("pwned")) << e.path();
}

TEST_F(DosRun, StreamsDescriptorsAndWorkingDirectory) {
    const int leaked = ::open("/dev/null", O_RDONLY); // not close-on-exec
    ASSERT_GE(leaked, 3);
    write_recorder("probe2txt",
                   "[ -e /proc/$$/fd/" + std::to_string(leaked) + " ] && exit 9\nexit 0\n");
    tree.mkdir("work");
    ASSERT_EQ(dos::chdir("WORK"), 0);
    EXPECT_EQ(dos::run("probe2txt", nullptr, 0), 0);
    // Standard error is a pipe the shell reads the converter's word from.
    EXPECT_TRUE(tree.read("record.std").starts_with("/dev/null\n/dev/null\npipe:"))
        << tree.read("record.std");
    EXPECT_EQ(tree.read("record.cwd"), host("work") + "\n");
    // A session of its own, away from the terminal.
    EXPECT_NE(tree.read("record.sid"), std::to_string(::getsid(0)) + "\n");
    EXPECT_FALSE(tree.read("record.sid").empty());
    EXPECT_EQ(tree.read("record.args"), "");
    ::close(leaked);
}

TEST_F(DosRun, OnlyExitZeroIsSuccess) {
    write_recorder("ok2txt", "exit 0\n");
    write_recorder("fail2txt", "exit 3\n");
    write_recorder("kill2txt", "kill -9 $$\n");
    const char* one[] = {"C:\\OUT.TXT"};
    EXPECT_EQ(dos::run("ok2txt", one, 1), 0);
    EXPECT_NE(dos::run("fail2txt", one, 1), 0);
    EXPECT_NE(dos::run("kill2txt", one, 1), 0);
    EXPECT_NE(dos::run("nosuch2txt", one, 1), 0);
    EXPECT_NE(dos::run("../ok2txt", one, 1), 0); // a name, never a path
    const char* unresolvable[] = {"C:\\NODIR\\OUT.TXT"};
    EXPECT_NE(dos::run("ok2txt", unresolvable, 1), 0);
    tree.write("bin/plain2txt", "#!/bin/sh\nexit 0\n"); // not executable
    EXPECT_NE(dos::run("plain2txt", one, 1), 0);
}

// A converter that fails says why on its first line of standard error:
// that line comes back without the program's name in front and with the
// host paths it was given cut to their file names. A converter that ends
// well says nothing, however much it wrote; a full pipe never holds it up.
TEST_F(DosRun, AFailureComesWithTheConvertersFirstLine) {
    tree.write("LETTER", "x");
    struct row {
        const char* body;
        int exit;
        const char* why;
    };
    const row rows[] = {
        {"echo \"why2txt: $1: not a letter\" >&2; echo second >&2; exit 1", 1,
         "LETTER: not a letter"},
        {"echo \"why2txt: $2 exists\" >&2; exit 1", 1, "LETTER.TXT exists"},
        {"echo \"a remark\" >&2; exit 0", 0, ""},
        {"head -c 200000 /dev/zero | tr '\\0' x >&2; echo >&2; exit 1", 1, ""},
        {"kill -XFSZ $$", 128 + SIGXFSZ, "The file is too large."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.body);
        write_program("bin/why2txt", std::string("#!/bin/sh\n") + r.body + "\n");
        const char* args[] = {"C:\\LETTER", "C:\\LETTER.TXT"};
        char why[80] = "left over";
        EXPECT_EQ(dos::run("why2txt", args, 2, why, sizeof why), r.exit);
        if (std::string(r.body).starts_with("head"))
            EXPECT_EQ(std::string(why), std::string(79, 'x')); // cut to the buffer
        else
            EXPECT_STREQ(why, r.why);
    }
}

// A program in the start directory or the current one, or reached through
// a relative PATH entry, is never run: anybody may have put it there.
TEST_F(DosRun, TheStartAndCurrentDirectoriesAreNeverSearched) {
    const std::string marker = "#!/bin/sh\ntouch '" + host("ran") + "'\n";
    tree.mkdir("work");
    write_program("zz2txt", marker);      // the start directory
    write_program("work/zz2txt", marker); // the current directory of C:
    ASSERT_EQ(dos::chdir("WORK"), 0);
    const std::string old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(host("work"));
    ::setenv("PATH", ("::.:work:./work:/nonexistent:" + std::string(std::getenv("PATH"))).c_str(),
             1);
    const char* one[] = {"C:\\OUT.TXT"};
    EXPECT_EQ(dos::run("zz2txt", one, 1), -1);
    EXPECT_FALSE(tree.exists("ran"));
    write_program("bin/zz2txt", marker); // an absolute PATH entry is searched
    EXPECT_EQ(dos::run("zz2txt", one, 1), 0);
    EXPECT_TRUE(tree.exists("ran"));
    std::filesystem::current_path(old_cwd);
}

// Keys typed while a converter works would act, once it is done, on a
// screen the user never saw: they are thrown away, and the run goes on.
TEST_F(DosRun, KeysTypedWhileItRunsAreThrownAway) {
    write_program("bin/slow2txt", "#!/bin/sh\nsleep 0.4\nprintf done > \"$1\"\n");
    pc::test::busy_ext(pc::scan::Down, 50);
    pc::test::busy_ext(pc::scan::F8, 100);
    pc::test::busy_key(13, 150);
    pc::test::key('x'); // an ordinary key of the script is nobody's business here
    const char* one[] = {"C:\\OUT.TXT"};
    EXPECT_EQ(dos::run("slow2txt", one, 1), 0);
    EXPECT_EQ(tree.read("OUT.TXT"), "done");
    EXPECT_EQ(pc::test::pending_busy(), 0u);
    EXPECT_EQ(pc::test::pending(), 1u);
    pc::test::reset(); // the 'x' is no later test's
}

// Esc stops the converter: terminated, killed a second later if it takes
// no notice; a target it was creating goes, a target that was there before
// stays byte for byte, and so do files it did not make.
TEST_F(DosRun, EscStopsItAndRemovesWhatItWasMaking) {
    struct row {
        const char* what;
        const char* script;
        bool target_before;
        bool ignores_term;
    };
    const row rows[] = {
        {"writes a new target in place", "printf partial > \"$1\"\nexec sleep 30\n", false, false},
        {"keeps on after SIGTERM, with a work file",
         "printf partial > \"$(dirname \"$1\")/.OUT.TXT.Ab12Cd\"\ntrap '' TERM\nexec sleep 30\n",
         true, true},
        {"keeps on after SIGTERM, a new target in place",
         "printf partial > \"$1\"\ntrap '' TERM\nexec sleep 30\n", false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove(host("OUT.TXT"));
        if (r.target_before) tree.write("OUT.TXT", "the old text\r\n");
        tree.write(".OUT.TXT.Zz99Yy", "not this run's"); // an older file of that shape stays
        std::filesystem::last_write_time(host(".OUT.TXT.Zz99Yy"),
                                         std::filesystem::file_time_type::clock::now() -
                                             std::chrono::hours(24));
        write_program("bin/stuck2txt", std::string("#!/bin/sh\n") + r.script);
        pc::test::busy_key(27, 400);
        const char* one[] = {"C:\\OUT.TXT"};
        const auto began = steady_clock::now();
        EXPECT_EQ(dos::run("stuck2txt", one, 1), dos::Run_stopped);
        const auto took = steady_clock::now() - began;
        EXPECT_LT(took, std::chrono::seconds(5));
        if (r.ignores_term) {
            EXPECT_GE(took, std::chrono::milliseconds(1300));
        }
        EXPECT_EQ(tree.exists("OUT.TXT"), r.target_before);
        if (r.target_before) {
            EXPECT_EQ(tree.read("OUT.TXT"), "the old text\r\n");
        }
        EXPECT_FALSE(tree.exists(".OUT.TXT.Ab12Cd"));
        EXPECT_TRUE(tree.exists(".OUT.TXT.Zz99Yy"));
    }
}

// Killed by SIGKILL, we cannot stop the converter ourselves: the kernel
// terminates it for us (and it would remove its work file).
TEST_F(DosRun, TheConverterDiesWithUsEvenBySigkill) {
    write_program("bin/long2txt", "#!/bin/sh\necho $$ > '" + host("pid.tmp") + "'\nmv '" +
                                      host("pid.tmp") + "' '" + host("pid") + "'\nexec sleep 30\n");
    const pid_t us = ::fork();
    ASSERT_GE(us, 0);
    if (us == 0) {
        const char* one[] = {"C:\\OUT.TXT"};
        dos::run("long2txt", one, 1);
        ::_exit(0);
    }
    const auto deadline = steady_clock::now() + std::chrono::seconds(20);
    while (!tree.exists("pid") && steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(tree.exists("pid"));
    const pid_t converter = std::stoi(tree.read("pid"));
    ::kill(us, SIGKILL);
    ::waitpid(us, nullptr, 0);
    // Gone, or a zombie nobody has reaped yet: either way no longer running.
    const auto running = [converter] {
        std::ifstream stat("/proc/" + std::to_string(converter) + "/stat");
        std::string pid, comm, state;
        return stat >> pid >> comm >> state && state != "Z";
    };
    const auto until = steady_clock::now() + std::chrono::seconds(2);
    while (running() && steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(running());
}

} // namespace
