// SPDX-License-Identifier: MIT
// The terminal session on a pseudo-terminal: the bytes that take and give
// back the terminal, the kitty keyboard protocol pushed only when the
// terminal answers and popped before the alternate screen is left, and a
// clean end with a failure status when the terminal goes away, bells
// that never run past the output, and a resize drawn in the middle of a
// delay.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "disks/edit/working_copy.h"
#include "disks/write.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "support/edit_hooks.h"
#include "support/test_files.h"

namespace {

struct pty_child {
    pid_t pid = -1;
    int master = -1;
    std::string output;

    // Runs `body` in a child whose controlling terminal is a new 80x25 pty.
    template <class Body> explicit pty_child(Body body) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("DISPLAY");
            body();
            _exit(0);
        }
    }
    ~pty_child() {
        if (master >= 0) close(master);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Reads until `needle` has been output (true) or 10 s pass or the
    // child closes the pty (false).
    bool read_until(std::string_view needle) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (output.find(needle) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return false;
            output.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    void read_to_end() { read_until(std::string_view("\x01never\x02")); }
    void send(std::string_view bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    int wait_status() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

void run_until_q() {
    pc::open_terminal();
    while (pc::getch() != 'q') {}
    pc::close_terminal();
}

constexpr std::string_view Query_end = "\x1b[c";
constexpr std::string_view Enter_alternate = "\x1b[?1049h";
constexpr std::string_view Leave_alternate = "\x1b[?1049l";

TEST(TerminalSession, KittyProtocolPushedWhenAnsweredAndPoppedBeforeLeavingTheScreen) {
    pty_child child(run_until_q);
    ASSERT_TRUE(child.read_until(Query_end));
    child.send("\x1b[1;2R\x1b[?0u\x1b[?62;22c"); // cursor position, kitty flags, attributes
    ASSERT_TRUE(child.read_until("\x1b[>27u"));
    child.send("\x1b[113u"); // q as a kitty key event
    child.read_to_end();
    EXPECT_TRUE(WIFEXITED(child.wait_status()));
    std::size_t pop = child.output.rfind("\x1b[=0u\x1b[<u");
    std::size_t leave = child.output.rfind(Leave_alternate);
    ASSERT_NE(pop, std::string::npos);
    ASSERT_NE(leave, std::string::npos);
    EXPECT_LT(pop, leave);
    EXPECT_NE(child.output.find("\x1b[?25h", pop), std::string::npos); // cursor shown again
}

TEST(TerminalSession, NoKittyAnswerMeansNoPushAndNoPop) {
    pty_child child(run_until_q);
    ASSERT_TRUE(child.read_until(Query_end));
    child.send("\x1b[?62c");
    ASSERT_TRUE(child.read_until("\x1b[37;40m")); // the first paint
    child.send("q");
    child.read_to_end();
    EXPECT_TRUE(WIFEXITED(child.wait_status()));
    EXPECT_EQ(child.output.find("\x1b[>"), std::string::npos);
    EXPECT_EQ(child.output.find("\x1b[<u"), std::string::npos);
    EXPECT_NE(child.output.find(Leave_alternate), std::string::npos);
}

TEST(TerminalSession, WideBoxGlyphsFallBackToTheLineDrawingSet) {
    auto draw_a_line = [] {
        pc::open_terminal();
        unsigned char* cell = pc::video_memory(pc::Colour_segment, 0);
        cell[0] = 0xC4; // a horizontal line
        while (pc::getch() != 'q') {}
        pc::close_terminal();
    };
    for (bool wide : {false, true}) {
        pty_child child(draw_a_line);
        ASSERT_TRUE(child.read_until(Query_end));
        std::size_t probed = child.output.size();
        child.send(wide ? "\x1b[1;3R\x1b[?62c" : "\x1b[1;2R\x1b[?62c");
        ASSERT_TRUE(child.read_until("\x1b[37;40m"));
        child.send("q");
        child.read_to_end();
        std::string painted = child.output.substr(probed);
        EXPECT_EQ(painted.find("\xe2\x94\x80") == std::string::npos, wide) << "wide " << wide;
        EXPECT_EQ(painted.find("\x1b(0q\x1b(B") != std::string::npos, wide) << "wide " << wide;
    }
}

TEST(TerminalSession, EarlyKeysSurviveTheStartUpQueries) {
    pty_child child([] {
        pc::open_terminal();
        int a = pc::getch(), b = pc::getch(), c = pc::getch();
        pc::close_terminal();
        _exit(a == 27 && b == 'x' && c == 0 ? 0 : 1);
    });
    ASSERT_TRUE(child.read_until(Query_end));
    child.send("\x1b"); // Esc typed before the replies come
    usleep(60 * 1000);
    child.send("x\x1b[?62c\x1bOP");
    child.read_to_end();
    int status = child.wait_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A delay sleeps in one piece, yet a resize in the middle of it is drawn
// at once, not when the delay is over.
TEST(TerminalSession, AResizeDuringADelayIsDrawnBeforeTheDelayEnds) {
    pty_child child([] {
        pc::open_terminal();
        pc::cputs("before");
        pc::delay(20000);
        pc::cputs("after");
        pc::delay(1);
        pc::close_terminal();
    });
    ASSERT_TRUE(child.read_until(Query_end));
    child.send("\x1b[?62c");
    ASSERT_TRUE(child.read_until("before"));
    winsize small{};
    small.ws_row = 20;
    small.ws_col = 60;
    ASSERT_EQ(ioctl(child.master, TIOCSWINSZ, &small), 0); // the child gets SIGWINCH
    ASSERT_TRUE(child.read_until("80x25."));
    EXPECT_EQ(child.output.find("after"), std::string::npos);
}

TEST(TerminalSession, ALongRunOfBellsIsSentAsAFew) {
    pty_child child([] {
        pc::open_terminal();
        for (int i = 0; i < 300000; ++i) // more than the output buffer holds
            pc::putch(7);
        while (pc::getch() != 'q') {}
        pc::close_terminal();
    });
    ASSERT_TRUE(child.read_until(Query_end));
    child.send("\x1b[?62c");
    ASSERT_TRUE(child.read_until("\x1b[37;40m"));
    child.send("q");
    child.read_to_end();
    EXPECT_TRUE(WIFEXITED(child.wait_status()));
    const auto bells = std::count(child.output.begin(), child.output.end(), '\a');
    EXPECT_GE(bells, 1);
    EXPECT_LE(bells, 8);
}

TEST(TerminalSession, LostTerminalEndsCleanlyWithFailure) {
    // With hangups ignored (nohup), the end of the terminal shows as EOF or
    // EIO on its input.
    pty_child child([] {
        std::signal(SIGHUP, SIG_IGN);
        run_until_q();
    });
    ASSERT_TRUE(child.read_until(Query_end));
    child.send("\x1b[?62c");
    ASSERT_TRUE(child.read_until(Enter_alternate));
    ASSERT_TRUE(child.read_until("\x1b[37;40m"));
    close(child.master);
    child.master = -1;
    int status = child.wait_status();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_NE(WEXITSTATUS(status), 0);
}

// The terminal takes over the signals that end the process, but leaves an
// ignored one ignored and a handler of someone else's in place, and gives
// every one back as it was.
TEST(TerminalSession, SignalsIgnoredOrHandledElsewhereStaySoAndAllAreGivenBack) {
    pty_child child([] {
        static void (*const theirs)(int) = [](int) {};
        std::signal(SIGUSR1, theirs);
        std::signal(SIGQUIT, SIG_IGN);
        auto handler = [](int sig) {
            struct sigaction now {};
            sigaction(sig, nullptr, &now);
            return now.sa_handler;
        };
        pc::open_terminal();
        bool ok = handler(SIGUSR1) == theirs && handler(SIGQUIT) == SIG_IGN &&
                  handler(SIGTERM) != SIG_DFL && handler(SIGUSR2) != SIG_DFL;
        pc::close_terminal();
        ok = ok && handler(SIGUSR1) == theirs && handler(SIGQUIT) == SIG_IGN &&
             handler(SIGTERM) == SIG_DFL && handler(SIGUSR2) == SIG_DFL;
        _exit(ok ? 0 : 1);
    });
    ASSERT_TRUE(child.read_until(Query_end));
    child.send("\x1b[?62c");
    child.read_to_end();
    int status = child.wait_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Every signal whose default action ends the process gives the terminal
// back (its bytes and its modes) before it takes its course.
TEST(TerminalSession, TerminationSignalRestoresThenDies) {
    const int signals[] = {SIGTERM, SIGUSR1, SIGUSR2,   SIGALRM,   SIGXCPU,
                           SIGXFSZ, SIGPROF, SIGSYS,    SIGVTALRM, SIGTRAP,
                           SIGIO,   SIGPWR,  SIGSTKFLT, SIGRTMIN,  SIGRTMAX};
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        pty_child child([] {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            run_until_q();
        });
        ASSERT_TRUE(child.read_until(Query_end));
        child.send("\x1b[?62c");
        ASSERT_TRUE(child.read_until("\x1b[37;40m"));
        termios raw{};
        ASSERT_EQ(tcgetattr(child.master, &raw), 0);
        EXPECT_FALSE(raw.c_lflag & ICANON);
        kill(child.pid, sig);
        child.read_to_end();
        int status = child.wait_status();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), sig);
        std::size_t restore =
            child.output.rfind(std::string("\x1b[?25h") + std::string(Leave_alternate));
        ASSERT_NE(restore, std::string::npos);
        EXPECT_EQ(child.output.find("\x1b[", restore + 14), restore + 14)
            << "only the rest of rmcup after it";
        termios after{}; // the modes a new pty starts in again
        ASSERT_EQ(tcgetattr(child.master, &after), 0);
        EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), ICANON | ECHO | ISIG | IEXTEN);
        EXPECT_EQ(after.c_iflag & (ICRNL | IXON), ICRNL | IXON);
        EXPECT_TRUE(after.c_oflag & OPOST);
    }
}

// A signal that ends the shell while it writes into a large image leaves
// no working copy beside it and the image as it was; after SIGKILL, which
// no handler sees, the next start removes the copy.
TEST(TerminalSession, AnImageWriteEndedBySignalLeavesNoWorkingCopy) {
    char made[] = "/tmp/bivert-sigtest-XXXXXX";
    ASSERT_TRUE(mkdtemp(made));
    const std::string dir = made;
    const std::string image = dir + "/big.po";
    ASSERT_EQ(disk::format_prodos(image, 65535, "BIG"), disk::write_result::ok); // 32 MB
    auto slurp = [](const std::string& path) { return testing_support::file_text(path); };
    auto left = [&] {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string before = slurp(image);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pty_child child([&] {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            close(ready[0]);
            static int ready_fd;
            ready_fd = ready[1];
            pc::open_terminal();
            dos::init(("A=" + image + ";C=" + dir).c_str(), dir.c_str());
            // The copy is made and written; the signal comes before the rename.
            static testing_support::stand_in_hooks hooks;
            hooks.before = [](const std::string&) {
                [[maybe_unused]] ssize_t n = write(ready_fd, "x", 1);
                for (;;)
                    pause();
            };
            dos::mkdir("A:\\LETTERS");
            _exit(3);
        });
        close(ready[1]);
        ASSERT_TRUE(child.read_until(Query_end));
        child.send("\x1b[?62c");
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        EXPECT_EQ(left().size(), 2u); // the image and its working copy
        kill(child.pid, sig);
        child.read_to_end();
        const int status = child.wait_status();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(slurp(image), before);
        if (sig == SIGKILL) {
            EXPECT_EQ(left().size(), 2u);
            dos::init(("A=" + image + ";C=" + dir).c_str(), dir.c_str()); // a new start
            dos::ffblk b{};
            EXPECT_EQ(dos::findfirst("A:\\*.*", &b, dos::FA_DIREC), -1); // an empty volume
        }
        EXPECT_EQ(left(), std::vector<std::string>{"big.po"});
    }
    std::filesystem::remove_all(dir);
}

} // namespace
