// SPDX-License-Identifier: MIT
// Convert and Move with the real converters built beside the tests: the
// name prompt, the edition check, failures, marks, and which panels are
// read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "convert/convert.h"
#include "disks/blank_volumes.h"
#include "disks/edit/working_copy.h"
#include "disks/write.h"
#include "support/edit_hooks.h"
#include "support/panel_picks.h"
#include "support/shell_fixture.h"
#include "support/test_files.h"
#include "support/two_panels.h"

using namespace testing_support;

namespace {

class ConvertTest : public ::testing::Test {
  protected:
    temp_tree tree;

    void SetUp() override {
        fresh_shell();
        two_panels(tree);
        tree.mkdir("APPLE/SUB");
        for (int i = 0; i < 4; ++i)
            Conversion.target_of[0][i] = L2R_default[i];
        for (int j = 0; j < 5; ++j)
            Conversion.target_of[1][j] = R2L_default[j];
        Conversion.target_of[0][2] = 2; // awp -> txt
        Conversion.target_of[1][2] = 2; // txt -> awp
    }

    // Draws the screen and reads both panels, the left one active.
    void Start() {
        MakeScreen();
        UpdatePane(0);
        UpdatePane(1);
        Panels.active = 0;
        pc::window(Pane_left[0], 2, Pane_right[0], 23);
    }

    // The red notice stands on screen: `title` on its frame, then its four
    // lines one below the other, and the line saying why (`why`, or none).
    void ExpectNotice(const char* title, const char* const (&lines)[4], const char* why = "") {
        int y = 1;
        while (y <= 25 && screen_row(y).find(lines[0]) == std::string::npos)
            ++y;
        ASSERT_LE(y, 21) << lines[0];
        EXPECT_NE(screen_row(y - 1).find(title), std::string::npos) << title;
        for (int k = 1; k < 4; ++k)
            EXPECT_NE(screen_row(y + k).find(lines[k]), std::string::npos) << lines[k];
        const std::size_t x = screen_row(y).find(lines[0]) + 1;
        EXPECT_EQ(pc::test::attr(static_cast<int>(x), y), palette::Notice); // white on red
        if (*why)
            EXPECT_NE(screen_row(y + 4).find(why), std::string::npos) << screen_row(y + 4);
        else // the button right below the four lines
            EXPECT_NE(screen_row(y + 4).find(" Ok "), std::string::npos) << screen_row(y + 4);
    }

    // Runs one test of this suite again in a copy of this program in a
    // directory of its own, with no converter beside it and `env` added to
    // the environment (NAME=value each; a PATH given replaces ours); it
    // must pass there. The copy is put in place whole, under its name only
    // once written, and started without a shell.
    void RunInACopy(const char* test, const std::vector<std::string>& env) {
        tree.mkdir("bin");
        const std::string copy = tree.path("bin/shell_convert_tests");
        std::filesystem::copy_file("/proc/self/exe", copy + ".part");
        std::filesystem::permissions(copy + ".part", std::filesystem::perms::owner_all);
        std::filesystem::rename(copy + ".part", copy);
        std::vector<std::string> vars = env;
        const bool own_path = std::any_of(
            env.begin(), env.end(), [](const std::string& v) { return v.rfind("PATH=", 0) == 0; });
        for (char** e = environ; *e; ++e)
            if (!own_path || std::strncmp(*e, "PATH=", 5) != 0) vars.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=ConvertTest." + std::string(test);
        char* argv[] = {const_cast<char*>(copy.c_str()), filter.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, tree.path("log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        int rc = 0;
        // A program file just written may be busy for a moment elsewhere.
        for (int tries = 0; tries < 50; ++tries) {
            rc = posix_spawn(&pid, copy.c_str(), &actions, nullptr, argv, envp.data());
            if (rc != ETXTBSY) break;
            ::usleep(100 * 1000);
        }
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0) << std::strerror(rc);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tree.read("log");
        EXPECT_NE(tree.read("log").find("[  PASSED  ] 1 test"), std::string::npos)
            << tree.read("log");
    }

    // Puts the left panel's cursor on the file `name.ext`.
    void CursorOn(const char* file) {
        cursor_to(0, 1, file);
        ShowFiles(0);
    }
};

} // namespace

TEST_F(ConvertTest, SingleFileConvertsIntoTheOtherPanel) {
    tree.write("APPLE/letter.awp", sample("aw51test.awp"));
    Start();
    CursorOn("letter.awp");
    const int cursor = current_index(0);
    pc::test::key(13); // accept the offered name
    Convert();

    EXPECT_TRUE(tree.exists("DOS/letter.txt"));
    EXPECT_TRUE(tree.exists("APPLE/letter.awp"));
    EXPECT_GE(FindFile(1, 1, "letter.txt"), 0);
    EXPECT_EQ(current_index(1),
              0); // the other panel starts at its first entry
    EXPECT_EQ(current_index(0), cursor);
    EXPECT_EQ(pc::test::pending(), 0u);
    pc::text_info info; // the active panel's window again
    pc::gettextinfo(&info);
    EXPECT_EQ(info.winleft, 1);
    EXPECT_EQ(info.wintop, 2);
    EXPECT_EQ(info.winright, 40);
    EXPECT_EQ(info.winbottom, 23);
}

TEST_F(ConvertTest, TheNamePromptOffersTheNameAndTakesANewOne) {
    tree.write("APPLE/letter.awp", sample("aw51test.awp"));
    Start();
    CursorOn("letter.awp");
    pc::test::text("memo");
    pc::test::key(13);
    Convert();
    EXPECT_TRUE(tree.exists("DOS/memo.txt"));
    EXPECT_FALSE(tree.exists("DOS/letter.txt"));
}

TEST_F(ConvertTest, EscAtTheNamePromptRunsNothing) {
    tree.write("APPLE/letter.awp", sample("aw51test.awp"));
    Start();
    CursorOn("letter.awp");
    file_info* entry = &current_entry(0);
    pc::test::key(27);
    EXPECT_EQ(DoConvert(entry, 1, 0), 0);
    EXPECT_FALSE(tree.exists("DOS/letter.txt"));
}

TEST_F(ConvertTest, APairThisEditionRefusesShowsTheNoticeAfterThePrompt) {
    tree.write("APPLE/letter.awp", sample("aw51test.awp"));
    Conversion.target_of[0][2] = 4; // awp -> wp
    Start();
    CursorOn("letter.awp");
    file_info* entry = &current_entry(0);
    pc::test::key(13);                    // the name prompt
    pc::test::key(13);                    // the notice's Ok
    EXPECT_EQ(DoConvert(entry, 1, 0), 1); // counts as handled
    EXPECT_FALSE(tree.exists("DOS/letter.wp"));
    EXPECT_EQ(pc::test::pending(), 0u);
}

TEST_F(ConvertTest, RefusedNoticeText) {
    tree.write("APPLE/letter.awp", sample("aw51test.awp"));
    Conversion.target_of[0][2] = 4;
    Start();
    CursorOn("letter.awp");
    file_info* entry = &current_entry(0);
    // Run up to the notice, then look at it before it closes.
    pc::test::key(13);
    EXPECT_THROW(DoConvert(entry, 1, 0), pc::test::script_exhausted);
    EXPECT_TRUE(on_screen(" Sorry "));
    EXPECT_TRUE(on_screen("This conversion is not available"));
    EXPECT_TRUE(on_screen("in the demo version of Bivert 1.0."));
}

TEST_F(ConvertTest, AFailingConverterNamesBothFilesAndKeepsTheMark) {
    tree.write("APPLE/bad.awp", "this is not an AppleWorks file\r\n");
    tree.write("APPLE/good.awp", sample("aw30test.awp"));
    Start();
    select_all_files(0);
    pc::test::key(13);                                   // " Convert" in the confirmation
    EXPECT_THROW(Convert(), pc::test::script_exhausted); // stops at the failure notice
    // The converter's own first line on standard error, its path cut to the
    // file's name and the line cut to the widest notice the screen holds.
    ExpectNotice(" Convert ", {"Can't convert", "\"bad.awp\"", "to", "\"bad.txt\""},
                 "bad.awp: not an AppleWorks word processor file (only 32 bytes, ...");
}

TEST_F(ConvertTest, SelectionRunUnmarksWhatConvertedAndGoesOn) {
    tree.write("APPLE/bad.awp", "this is not an AppleWorks file\r\n");
    tree.write("APPLE/good.awp", sample("aw30test.awp"));
    tree.write("APPLE/other.awp", sample("aw51test.awp"));
    Start();
    select_all_files(0);
    pc::test::key(13); // confirmation
    pc::test::key(13); // Ok on the failure notice of bad.awp
    Convert();
    EXPECT_TRUE(tree.exists("DOS/good.txt"));
    EXPECT_TRUE(tree.exists("DOS/other.txt"));
    EXPECT_FALSE(tree.exists("DOS/bad.txt"));
    EXPECT_EQ(Panels.selected[0], 1);
    const int bad = FindFile(0, 1, "bad.awp");
    ASSERT_GE(bad, 0);
    EXPECT_EQ(Panels.files[0][bad].selected, 1);
    EXPECT_EQ(Panels.selected_bytes[0], Panels.files[0][bad].size);
    EXPECT_TRUE(tree.exists("APPLE/bad.awp"));
}

TEST_F(ConvertTest, QuitInTheConfirmationConvertsNothing) {
    tree.write("APPLE/good.awp", sample("aw30test.awp"));
    Start();
    Panels.files[0][Panels.dir_count[0]].selected = 1;
    Panels.selected[0] = 1;
    pc::test::key(27);
    Convert();
    EXPECT_FALSE(tree.exists("DOS/good.txt"));
    EXPECT_EQ(Panels.selected[0], 1);
}

TEST_F(ConvertTest, MoveDeletesTheSourceAndRereadsBothPanels) {
    tree.write("APPLE/a.awp", sample("aw30test.awp"));
    tree.write("APPLE/b.awp", sample("aw51test.awp"));
    Start();
    CursorOn("b.awp");
    pc::test::key(13);
    Move();
    EXPECT_TRUE(tree.exists("DOS/b.txt"));
    EXPECT_FALSE(tree.exists("APPLE/b.awp"));
    EXPECT_EQ(FindFile(0, 1, "b.awp"), -1);
    EXPECT_EQ(current_index(0),
              0); // the active panel starts again at the top
}

TEST_F(ConvertTest, AFailedMoveKeepsTheSource) {
    tree.write("APPLE/bad.awp", "not AppleWorks\r\n");
    Start();
    CursorOn("bad.awp");
    pc::test::key(13); // name prompt
    pc::test::key(13); // failure notice
    Move();
    EXPECT_TRUE(tree.exists("APPLE/bad.awp"));
    EXPECT_FALSE(tree.exists("DOS/bad.txt"));
}

TEST_F(ConvertTest, APanelOfDirectoriesOnlyDoesNothingAtAll) {
    Start();
    tree.write("DOS/new.txt", "new\r\n"); // would show if the other panel were read again
    Convert();
    Move();
    EXPECT_EQ(FindFile(1, 1, "new.txt"), -1);
}

TEST_F(ConvertTest, OnADirectoryOrAnEmptyFileOnlyTheOtherPanelIsReadAgain) {
    struct row {
        const char* entry;
        int kind; // 0 a directory, 1 a file
        int del;
    };
    const row rows[] = {
        {"..", 0, 0}, {"SUB", 0, 0}, {"empty.awp", 1, 0}, {"..", 0, 1}, {"empty.awp", 1, 1}};
    tree.write("APPLE/a.awp", sample("aw30test.awp"));
    tree.write("APPLE/empty.awp", "");
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.entry) + (r.del ? " move" : " convert"));
        std::filesystem::remove(tree.path("DOS/new.txt"));
        std::filesystem::remove(tree.path("APPLE/new.awp"));
        fresh_console();
        Start();
        const int at = FindFile(0, r.kind, r.entry);
        ASSERT_GE(at, 0);
        TuneView(0, at);
        tree.write("DOS/new.txt", "new\r\n");
        tree.write("APPLE/new.awp", "new");
        (r.del ? Move : Convert)();
        EXPECT_GE(FindFile(1, 1, "new.txt"), 0);
        EXPECT_EQ(FindFile(0, 1, "new.awp"), -1); // the active panel is not read again
        EXPECT_FALSE(tree.exists("DOS/a.txt"));
        EXPECT_FALSE(tree.exists("DOS/empty.txt"));
        EXPECT_TRUE(tree.exists("APPLE/empty.awp"));
        EXPECT_EQ(pc::test::pending(), 0u); // no prompt was opened
    }
}

TEST_F(ConvertTest, TheNamePromptLayout) {
    struct row {
        int del;
        const char* title;
        const char* line;
    };
    const row rows[] = {
        {0, " Convert ", "Convert \"letter.awp\" to"},
        {1, " Move", "Move \"letter.awp\" to"},
    };
    tree.write("APPLE/letter.awp", sample("aw51test.awp"));
    for (const row& r : rows) {
        SCOPED_TRACE(r.title);
        fresh_console();
        Start();
        CursorOn("letter.awp");
        EXPECT_THROW((r.del ? Move : Convert)(), pc::test::script_exhausted); // inside the editor
        EXPECT_NE(screen_row(8, 26, 54).find(r.title), std::string::npos);
        EXPECT_EQ(screen_row(8, 26, 26), "\xC9"); // the frame's corner
        EXPECT_EQ(screen_row(9, 28, 27 + static_cast<int>(std::strlen(r.line))), r.line);
        EXPECT_EQ(screen_row(10, 27, 41), " letter   .txt ");
        for (int x = 28; x <= 36; ++x)
            EXPECT_EQ(pc::test::attr(x, 10), palette::Input_field) << x;
        for (int x = 37; x <= 40; ++x)
            EXPECT_EQ(pc::test::attr(x, 10), palette::Dialog) << x;
        EXPECT_EQ(pc::console::cursor_x(), 28);
        EXPECT_EQ(pc::console::cursor_y(), 10);
        EXPECT_TRUE(pc::console::cursor_visible());
    }
}

TEST_F(ConvertTest, TheConfirmationCountsTheSelection) {
    struct row {
        int del;
        int files;
        const char* line;
        const char* title;
        const char* first;
        int first_at, quit_at;
    };
    const row rows[] = {
        {0, 1, "You have selected 1 file ", " Convert ", " Convert", 31, 43},
        {0, 2, "You have selected 2 files", " Convert ", " Convert", 31, 43},
        {1, 1, "You have selected 1 file ", " Move ", " Move", 33, 42},
        {1, 2, "You have selected 2 files", " Move ", " Move", 33, 42},
    };
    tree.write("APPLE/a.awp", sample("aw30test.awp"));
    tree.write("APPLE/b.awp", sample("aw51test.awp"));
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.title) + r.line);
        fresh_console();
        Start();
        for (int i = 0; i < r.files; ++i) {
            Panels.files[0][Panels.dir_count[0] + i].selected = 1;
            ++Panels.selected[0];
        }
        EXPECT_THROW((r.del ? Move : Convert)(), pc::test::script_exhausted); // at the buttons
        EXPECT_NE(screen_row(8, 23, 57).find(r.title), std::string::npos);
        EXPECT_EQ(screen_row(9, 28, 52), r.line);
        EXPECT_EQ(pc::test::attr(52, 9), palette::Dialog);
        const int first_len = static_cast<int>(std::strlen(r.first));
        EXPECT_EQ(screen_row(10, r.first_at, r.first_at + first_len - 1), r.first);
        EXPECT_EQ(pc::test::attr(r.first_at, 10), palette::Button_highlight); // highlighted first
        EXPECT_EQ(screen_row(10, r.quit_at, r.quit_at + 4), " Quit");
        EXPECT_EQ(pc::test::attr(r.quit_at + 1, 10), palette::Dialog);
        EXPECT_FALSE(tree.exists("DOS/a.txt"));
    }
}

// Directories nothing can be created in or removed from: a move whose
// source cannot be deleted keeps both files, a target directory that takes
// no new file makes the converter fail. Each notice names both files.
TEST_F(ConvertTest, LockedDirectoriesGiveTheirNoticesAndLoseNothing) {
    struct row {
        const char* what;
        const char* locked;
        int del;
        const char* title;
        const char* notice[4];
        const char* why; // the converter's word, or none
        bool target_made;
    };
    const row rows[] = {
        {"source not deletable",
         "APPLE",
         1,
         " Move ",
         {"Can't delete", "\"b.awp\"", "moved to", "\"b.txt\""},
         "",
         true},
        {"target read-only, convert",
         "DOS",
         0,
         " Convert ",
         {"Can't convert", "\"b.awp\"", "to", "\"b.txt\""},
         "b.txt: cannot be written: ",
         false},
        {"target read-only, move",
         "DOS",
         1,
         " Move ",
         {"Can't move", "\"b.awp\"", "to", "\"b.txt\""},
         "b.txt: cannot be written: ",
         false},
    };
    {
        const locked_dir probe(tree.path("DOS"));
        if (!probe.held()) GTEST_SKIP() << "no way to lock a directory on this machine";
    }
    tree.write("APPLE/b.awp", sample("aw51test.awp"));
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove(tree.path("DOS/b.txt"));
        // First look at the notice, then run again to its end for the result.
        for (const bool to_the_end : {false, true}) {
            fresh_console();
            Start();
            file_info* entry = &Panels.files[0][FindFile(0, 1, "b.awp")];
            const locked_dir lock(tree.path(r.locked));
            ASSERT_TRUE(lock.held());
            if (to_the_end) {
                pc::test::key(13); // Ok
                EXPECT_EQ(DoConvert(entry, 0, r.del), 0);
            } else {
                EXPECT_THROW(DoConvert(entry, 0, r.del), pc::test::script_exhausted);
                ExpectNotice(r.title, r.notice, r.why);
            }
            EXPECT_TRUE(tree.exists("APPLE/b.awp"));
            EXPECT_EQ(tree.exists("DOS/b.txt"), r.target_made);
        }
    }
}

// Paths of any length the panels allow: what fits converts, what DOS
// cannot name fails with the usual notice; nothing is cut or overrun.
TEST_F(ConvertTest, LongPathsConvertOrFailWithTheNotice) {
    // A DOS directory under C:\ of exactly `length` characters, made on disk.
    const auto deep = [this](const char* top, int length) {
        std::string dos = std::string("C:\\") + top;
        std::string host = top;
        for (int k = 0; static_cast<int>(dos.size()) < length; ++k) {
            const int room = length - static_cast<int>(dos.size()) - 1;
            const std::string part(room < 8 ? room : 8, static_cast<char>('A' + k));
            dos += "\\" + part;
            host += "/" + part;
        }
        tree.mkdir(host);
        return dos;
    };
    struct row {
        const char* what;
        std::string source_dir, target_dir;
        bool converts;
    };
    const row rows[] = {
        {"both paths fit", deep("APPLE", 60), deep("DOS", 60), true},
        {"source past what DOS names", deep("APPLE", 72), "C:\\DOS", false},
        {"target past what DOS names", "C:\\APPLE", deep("DOS", 72), false},
        {"both directories at the panel's limit", deep("APPLE", Path_len - 1),
         deep("DOS", Path_len - 1), false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_LT(r.source_dir.size(), sizeof Panels.path[0]);
        ASSERT_LT(r.target_dir.size(), sizeof Panels.path[1]);
        std::string host_source = r.source_dir.substr(3), host_target = r.target_dir.substr(3);
        for (std::string* h : {&host_source, &host_target})
            for (char& c : *h)
                if (c == '\\') c = '/';
        tree.write(host_source + "/letter.awp", sample("aw51test.awp"));
        fresh_console();
        MakeScreen();
        Panels.active = 0;
        std::snprintf(Panels.path[0], sizeof Panels.path[0], "%s", r.source_dir.c_str());
        std::snprintf(Panels.path[1], sizeof Panels.path[1], "%s", r.target_dir.c_str());
        file_info entry{"letter", "awp", 100, "", "", 1};
        if (r.converts) {
            EXPECT_EQ(DoConvert(&entry, 0, 0), 1);
        } else {
            EXPECT_THROW(DoConvert(&entry, 0, 0), pc::test::script_exhausted);
            ExpectNotice(" Convert ", {"Can't convert", "\"letter.awp\"", "to", "\"letter.txt\""});
        }
        EXPECT_EQ(tree.exists(host_target + "/letter.txt"), r.converts);
        EXPECT_TRUE(tree.exists(host_source + "/letter.awp"));
    }
}

// No name at all is not made up for: the target is ".txt", which no file
// system here will create, so the converter fails on it.
TEST_F(ConvertTest, AnEmptiedNameIsPassedOnAsItIs) {
    tree.write("APPLE/letter.awp", sample("aw51test.awp"));
    Start();
    CursorOn("letter.awp");
    for (int i = 0; i < 6; ++i)
        pc::test::ext(pc::scan::Del);
    pc::test::key(13);
    EXPECT_THROW(Convert(), pc::test::script_exhausted); // at the notice
    ExpectNotice(" Convert ", {"Can't convert", "\"letter.awp\"", "to", "\".txt\""});
    EXPECT_FALSE(tree.exists("DOS/letter.txt"));
}

// Converters are looked for beside the program first, where the build puts
// them. To see one missing, a copy of this test program in a directory of
// its own runs the conversion.
TEST_F(ConvertTest, AMissingConverterGivesCantConvert) {
    if (!std::getenv("BIVERT_TEST_WITHOUT_CONVERTERS")) {
        // PATH names only an empty directory, so an installed awp2txt is not found.
        tree.mkdir("nowhere");
        RunInACopy("AMissingConverterGivesCantConvert",
                   {"BIVERT_TEST_WITHOUT_CONVERTERS=1", "PATH=" + tree.path("nowhere")});
        return;
    }
    // The copy: no converter beside it, in the start directory or on PATH.
    tree.write("APPLE/letter.awp", sample("aw51test.awp"));
    Start();
    file_info* entry = &Panels.files[0][FindFile(0, 1, "letter.awp")];
    EXPECT_THROW(DoConvert(entry, 0, 0), pc::test::script_exhausted);
    ExpectNotice(" Convert ", {"Can't convert", "\"letter.awp\"", "to", "\"letter.txt\""});
    EXPECT_FALSE(tree.exists("DOS/letter.txt"));
    EXPECT_TRUE(tree.exists("APPLE/letter.awp"));
}

// A converter's exit status alone proves nothing: a move deletes its
// source only when the target is there, a regular file, written now, and
// not empty when the source was not. Stand-ins on PATH play converters
// that claim success.
TEST_F(ConvertTest, AMoveKeepsItsSourceUnlessTheTargetWasWritten) {
    const char* const stand_ins = std::getenv("BIVERT_TEST_STAND_INS");
    if (!stand_ins) {
        tree.mkdir("fake");
        const char* path = std::getenv("PATH");
        RunInACopy("AMoveKeepsItsSourceUnlessTheTargetWasWritten",
                   {"BIVERT_TEST_STAND_INS=" + tree.path("fake"),
                    "PATH=" + tree.path("fake") + ":" + (path ? path : "/usr/bin:/bin")});
        return;
    }
    struct row {
        const char* what;
        const char* script;     // the converter's body
        const char* old_target; // a b.txt there before, or nullptr
        int del;
        bool succeeds;
        const char* target_after; // b.txt afterwards, or nullptr for none
    };
    const row rows[] = {
        {"writes nothing, move", "exit 0", nullptr, 1, false, nullptr},
        {"writes nothing, convert", "exit 0", nullptr, 0, false, nullptr},
        {"writes nothing over an old target", "exit 0", "old", 1, false, "old"},
        {"leaves an empty target, move", ": > \"$2\"", nullptr, 1, false, nullptr},
        // another program makes the name meanwhile (a converter puts its
        // own target in place only when whole): that file is not ours to remove
        {"fails after another program made the target", "echo theirs > \"$2\"; exit 1", nullptr, 1,
         false, "theirs\n"},
        {"fails, over an old target", "exit 1", "old", 0, false, "old"},
        {"leaves an empty target, convert", ": > \"$2\"", nullptr, 0, true, ""},
        {"a directory in the target's place", "exit 0", "", 1, false, nullptr},
        {"writes its target", "echo text > \"$2\"", "old", 1, true, "text\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string script = std::string(stand_ins) + "/awp2txt";
        {
            std::FILE* f = std::fopen(script.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fprintf(f, "#!/bin/sh\n%s\n", r.script);
            std::fclose(f);
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(tree.path("DOS/b.txt"));
        if (r.old_target && *r.old_target) tree.write("DOS/b.txt", r.old_target);
        if (r.old_target && !*r.old_target) tree.mkdir("DOS/b.txt");
        tree.write("APPLE/b.awp", sample("aw51test.awp"));
        fresh_console();
        Start();
        file_info* entry = &Panels.files[0][FindFile(0, 1, "b.awp")];
        if (r.succeeds) {
            EXPECT_EQ(DoConvert(entry, 0, r.del), 1);
        } else {
            EXPECT_THROW(DoConvert(entry, 0, r.del), pc::test::script_exhausted);
            if (r.del)
                ExpectNotice(" Move ", {"Can't move", "\"b.awp\"", "to", "\"b.txt\""});
            else
                ExpectNotice(" Convert ", {"Can't convert", "\"b.awp\"", "to", "\"b.txt\""});
        }
        EXPECT_EQ(tree.exists("APPLE/b.awp"), !(r.succeeds && r.del));
        if (r.target_after) {
            EXPECT_EQ(tree.read("DOS/b.txt"), r.target_after);
        } else if (!(r.old_target && !*r.old_target)) {
            EXPECT_FALSE(tree.exists("DOS/b.txt"));
        }
    }
}

// A converter refuses a target that exists (the shell never asks it to
// replace one): that file fails with its notice, the converter's word on
// the last line, and keeps its mark and its source; the others of the
// selection convert. A stand-in on PATH plays such a converter.
TEST_F(ConvertTest, ASelectionGoesOnPastATargetThatExists) {
    const char* const stand_ins = std::getenv("BIVERT_TEST_STAND_INS");
    if (!stand_ins) {
        tree.mkdir("fake");
        const char* path = std::getenv("PATH");
        RunInACopy("ASelectionGoesOnPastATargetThatExists",
                   {"BIVERT_TEST_STAND_INS=" + tree.path("fake"),
                    "PATH=" + tree.path("fake") + ":" + (path ? path : "/usr/bin:/bin")});
        return;
    }
    const std::string script = std::string(stand_ins) + "/awp2txt";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(
            "#!/bin/sh\n[ $# -eq 2 ] || exit 3\n"
            "if [ -e \"$2\" ] || [ -L \"$2\" ]; then echo \"awp2txt: $2 exists\" >&2; exit 1; fi\n"
            "cat \"$1\" > \"$2\"\n",
            f);
        std::fclose(f);
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    for (const int del : {0, 1}) {
        SCOPED_TRACE(del ? "move" : "convert");
        // First look at the notice, then run again to the end of the selection.
        for (const bool to_the_end : {false, true}) {
            std::filesystem::remove_all(tree.path("DOS"));
            tree.mkdir("DOS");
            tree.write("DOS/b.txt", "not a copy of b.awp");
            for (const char* name : {"a", "b", "c"})
                tree.write(std::string("APPLE/") + name + ".awp", name);
            fresh_console();
            Start();
            select_all_files(0);
            pc::test::key(13); // the confirmation
            if (!to_the_end) {
                EXPECT_THROW((del ? Move : Convert)(), pc::test::script_exhausted);
                ExpectNotice(del ? " Move " : " Convert ",
                             {del ? "Can't move" : "Can't convert", "\"b.awp\"", "to", "\"b.txt\""},
                             "b.txt exists");
                continue;
            }
            pc::test::key(13); // Ok on the notice of b.awp
            (del ? Move : Convert)();
            EXPECT_EQ(tree.read("DOS/a.txt"), "a");
            EXPECT_EQ(tree.read("DOS/b.txt"), "not a copy of b.awp");
            EXPECT_EQ(tree.read("DOS/c.txt"), "c");
            EXPECT_EQ(tree.exists("APPLE/a.awp"), !del);
            EXPECT_TRUE(tree.exists("APPLE/b.awp"));
            EXPECT_EQ(tree.exists("APPLE/c.awp"), !del);
            if (!del) {
                EXPECT_EQ(Panels.selected[0], 1);
                EXPECT_EQ(Panels.files[0][FindFile(0, 1, "b.awp")].selected, 1);
            }
        }
    }
}

// A source shown by an alias: the offered target keeps the source's host
// name, so it cannot land on another file that has the same alias in the
// target directory; a typed name is used as typed.
TEST_F(ConvertTest, TheTargetOfAnAliasKeepsTheSourcesHostName) {
    tree.write("APPLE/myletter-xxx.awp", sample("aw51test.awp"));
    tree.write("DOS/myletter-yyy.txt", "keep me");
    Start();
    ASSERT_GE(FindFile(1, 1, "mylett~1.txt"), 0);
    CursorOn("mylett~1.awp");
    pc::test::key(13); // the offered name
    Convert();
    EXPECT_EQ(tree.read("DOS/myletter-yyy.txt"), "keep me");
    ASSERT_TRUE(tree.exists("DOS/myletter-xxx.txt"));
    EXPECT_GE(FindFile(1, 1, "mylett~2.txt"), 0);

    CursorOn("mylett~1.awp");
    pc::test::ext(pc::scan::End);
    for (int i = 0; i < 8; ++i)
        pc::test::key(8);
    for (const char c : std::string("typed"))
        pc::test::key(c);
    pc::test::key(13);
    Convert();
    EXPECT_TRUE(tree.exists("DOS/typed.txt"));
    EXPECT_EQ(tree.read("DOS/myletter-yyy.txt"), "keep me");
}

// A source whose name already ends in its type's extension (an AppleWorks
// file named HELP.1.AWP on a disk, which lists as "Help 1.awp.AWP") gives
// a target without it: "Help 1.txt", not "Help 1.awp.txt".
TEST_F(ConvertTest, ANameEndingInItsOwnExtensionLosesIt) {
    const std::string image = tree.path("apple.po");
    ASSERT_EQ(disk::format_prodos(image, 280, "WORK"), disk::write_result::ok);
    {
        disk::prodos_edit ed;
        ASSERT_EQ(ed.begin(image), disk::write_result::ok);
        const std::string text = sample("aw30test.awp");
        // "Help 1.awp": e, l, p and the a, w, p after the period in lower
        // case, the first period a blank (flags $79C0, stored low byte first).
        ASSERT_EQ(ed.add_file(2, {"HELP.1.AWP", 0x1A, 0xC079}, {text.begin(), text.end()}),
                  disk::write_result::ok);
        ASSERT_EQ(ed.commit(), disk::write_result::ok);
    }
    tree.write("APPLE/notes.awp.awp", sample("aw51test.awp"));
    struct row {
        const char* drive;
        const char* target;
    };
    for (const row& r : {row{"A:\\", "DOS/Help 1.txt"}, row{"C:\\APPLE", "DOS/notes.txt"}}) {
        SCOPED_TRACE(r.target);
        dos::init(("A=" + image + ";C=" + tree.root()).c_str(), tree.root().c_str());
        Panels.drive[0] = r.drive[0] - 'A';
        std::strcpy(Panels.path[0], r.drive);
        std::strcpy(Panels.path_line[0], r.drive);
        fresh_console();
        Start();
        ASSERT_EQ(Panels.file_count[0] - Panels.dir_count[0], 1);
        EXPECT_EQ(DoConvert(&Panels.files[0][Panels.dir_count[0]], 0, 0), 1);
        EXPECT_TRUE(tree.exists(r.target));
    }
}

// An AppleWorks file has no place on a DOS 3.3 disk: the conversion into
// one is refused before its converter runs, the notice saying why, and the
// disk stays as it was.
TEST_F(ConvertTest, AnAppleWorksTargetOnADos33DiskIsRefusedSayingWhy) {
    const std::string image = tree.path("apple.dsk");
    const std::vector<unsigned char> blank = disk::blank_dos33();
    tree.write("apple.dsk", std::string(blank.begin(), blank.end()));
    dos::init(("A=" + image + ";C=" + tree.root()).c_str(), tree.root().c_str());
    Panels.drive[0] = 0;
    std::strcpy(Panels.path[0], "A:\\");
    std::strcpy(Panels.path_line[0], "A:\\");
    tree.write("DOS/memo.txt", "Dear reader,\r\n");
    Start();
    Panels.active = 1;
    EXPECT_THROW(DoConvert(&Panels.files[1][FindFile(1, 1, "memo.txt")], 0, 0),
                 pc::test::script_exhausted);
    ExpectNotice(" Convert ", {"Can't convert", "\"memo.txt\"", "to", "\"memo.awp\""},
                 "AppleWorks files need a ProDOS disk.");
    EXPECT_EQ(tree.read("apple.dsk"), std::string(blank.begin(), blank.end()));
}

// Sources whose names differ only in letter case, moved in one run: each
// target keeps its source's own spelling, so all three are moved.
TEST_F(ConvertTest, CaseTwinsAreAllMovedToTargetsOfTheirOwn) {
    for (const char* n : {"LETTER.AWP", "Letter.awp", "letter.awp"})
        tree.write(std::string("APPLE/") + n, sample("aw51test.awp"));
    Start();
    select_all_files(0);
    pc::test::key(13); // Move
    Move();
    for (const char* n : {"LETTER.AWP", "Letter.awp", "letter.awp"})
        EXPECT_FALSE(tree.exists(std::string("APPLE/") + n)) << n;
    for (const char* n : {"LETTER.txt", "Letter.txt", "letter.txt"})
        EXPECT_TRUE(tree.exists(std::string("DOS/") + n)) << n;
}

// Sources whose targets would still be one file (twins differing only in
// the letter case of their extension): the second fails and stays.
TEST_F(ConvertTest, ARunNeverWritesATargetTwice) {
    for (const char* n : {"Memo.AWP", "Memo.awp"})
        tree.write(std::string("APPLE/") + n, sample("aw51test.awp"));
    Start();
    select_all_files(0);
    pc::test::key(13); // Move
    EXPECT_THROW(Move(), pc::test::script_exhausted);
    ExpectNotice(" Move ", {"Can't move", "\"memo", "to", "\"memo.txt\""});
    EXPECT_NE(tree.exists("APPLE/Memo.AWP"), tree.exists("APPLE/Memo.awp"));
    EXPECT_TRUE(tree.exists("DOS/Memo.txt"));
}

TEST_F(ConvertTest, TextToAppleWorksTheOtherWay) {
    tree.write("DOS/notes.txt", "First line\r\n\r\nSecond paragraph.\r\n");
    Start();
    Switch(); // right panel active
    const int at = FindFile(1, 1, "notes.txt");
    ASSERT_GE(at, 0);
    TuneView(1, at);
    pc::test::key(13);
    Convert();
    EXPECT_TRUE(tree.exists("APPLE/notes.awp"));
    EXPECT_GE(FindFile(0, 1, "notes.awp"), 0);
}

TEST_F(ConvertTest, ShellMetacharactersInNamesReachTheConverterLiterally) {
    tree.write("APPLE/a;b $(touch pwned) `x` 'q'.awp", sample("aw51test.awp"));
    Start();
    ASSERT_EQ(Panels.file_count[0] - Panels.dir_count[0], 1);
    TuneView(0, Panels.dir_count[0]);
    pc::test::key(13);
    Convert();
    EXPECT_FALSE(tree.exists("pwned"));
    EXPECT_FALSE(tree.exists("APPLE/pwned"));
    EXPECT_EQ(Panels.file_count[1] - Panels.dir_count[1], 1); // one text file made from it
}

// A move into a disk image that an emulator saves meanwhile: saved once,
// the change is made again on what it saved and the source goes; saved
// every time, the move fails with its notice and the source stays. Never
// a source deleted without its file in the image.
TEST_F(ConvertTest, AMoveIntoAnImageAnotherProgramSavesMeanwhileLosesNothing) {
    const std::string image = tree.path("apple.po");
    ASSERT_EQ(disk::format_prodos(image, 280, "WORK"), disk::write_result::ok);
    static std::string emulated; // the emulator's save: the volume with a file of its own
    {
        const std::string other = tree.path("other.po");
        ASSERT_EQ(disk::format_prodos(other, 280, "WORK"), disk::write_result::ok);
        disk::prodos_edit ed;
        ASSERT_EQ(ed.begin(other), disk::write_result::ok);
        ASSERT_EQ(ed.add_file(2, {"EMULATED", 0x1A, 0}, std::vector<unsigned char>(300, 'e')),
                  disk::write_result::ok);
        ASSERT_EQ(ed.commit(), disk::write_result::ok);
        emulated = tree.read("other.po");
    }
    static int saves_left;
    testing_support::stand_in_hooks hooks;
    hooks.before = [](const std::string& path) {
        if (saves_left-- <= 0) return;
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        [[maybe_unused]] ssize_t n = ::write(fd, emulated.data(), emulated.size());
        ::close(fd);
    };
    dos::init(("A=" + image + ";C=" + tree.root()).c_str(), tree.root().c_str());
    Panels.drive[0] = 0;
    std::strcpy(Panels.path[0], "A:\\");
    std::strcpy(Panels.path_line[0], "A:\\");
    for (const int saves : {1, 1000}) {
        SCOPED_TRACE(saves);
        tree.write("DOS/memo.txt", "Dear reader,\r\n");
        saves_left = saves;
        Start();
        Panels.active = 1;
        file_info* entry = &Panels.files[1][FindFile(1, 1, "memo.txt")];
        if (saves == 1) {
            EXPECT_EQ(DoConvert(entry, 0, 1), 1);
            EXPECT_FALSE(tree.exists("DOS/memo.txt"));
            UpdatePane(0);
            EXPECT_GE(FindFile(0, 1, "memo.awp"), 0);
            EXPECT_GE(FindFile(0, 1, "emulated.awp"), 0);
            std::filesystem::remove(image);
            std::filesystem::copy_file(tree.path("other.po"), image); // without memo again
        } else {
            EXPECT_THROW(DoConvert(entry, 0, 1), pc::test::script_exhausted);
            ExpectNotice(" Move ", {"Can't move", "\"memo.txt\"", "to", "\"memo.awp\""});
            EXPECT_EQ(tree.read("DOS/memo.txt"), "Dear reader,\r\n");
            EXPECT_EQ(tree.read("apple.po"), emulated);
        }
    }
}

// A file converted into a disk image keeps its source's letter case in
// the flags AppleWorks reads: REPORT.TXT gives "REPORT", notes.txt "notes".
TEST_F(ConvertTest, AFileConvertedIntoAnImageKeepsItsSourcesLetterCase) {
    const std::string image = tree.path("apple.po");
    ASSERT_EQ(disk::format_prodos(image, 280, "WORK"), disk::write_result::ok);
    dos::init(("A=" + image + ";C=" + tree.root()).c_str(), tree.root().c_str());
    Panels.drive[0] = 0;
    std::strcpy(Panels.path[0], "A:\\");
    std::strcpy(Panels.path_line[0], "A:\\");
    tree.write("DOS/REPORT.TXT", "Quarterly.\r\n");
    tree.write("DOS/notes.txt", "Notes.\r\n");
    Start();
    Panels.active = 1;
    for (const char* shown : {"report.txt", "notes.txt"})
        EXPECT_EQ(DoConvert(&Panels.files[1][FindFile(1, 1, shown)], 0, 0), 1) << shown;
    disk::open_result r;
    auto im = disk::open(image, r);
    ASSERT_TRUE(im);
    std::vector<disk::entry> es;
    bool damaged = false;
    ASSERT_TRUE(disk::list(*im, 2, es, damaged));
    std::map<std::string, int> aux;
    for (const disk::entry& e : es)
        aux[e.name] = e.aux_type;
    EXPECT_EQ(aux, (std::map<std::string, int>{{"NOTES", 0x00F8}, {"REPORT", 0x0000}}));
}

// A move into a disk image whose converter leaves an empty target: the
// empty file it made in the image goes again, and the source stays.
TEST_F(ConvertTest, AnEmptyTargetOfARefusedMoveIntoAnImageIsNotLeftThere) {
    const char* const stand_ins = std::getenv("BIVERT_TEST_STAND_INS");
    if (!stand_ins) {
        tree.mkdir("fake");
        const char* path = std::getenv("PATH");
        RunInACopy("AnEmptyTargetOfARefusedMoveIntoAnImageIsNotLeftThere",
                   {"BIVERT_TEST_STAND_INS=" + tree.path("fake"),
                    "PATH=" + tree.path("fake") + ":" + (path ? path : "/usr/bin:/bin")});
        return;
    }
    const std::string script = std::string(stand_ins) + "/txt2awp";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("#!/bin/sh\n: > \"$2\"\n", f);
        std::fclose(f);
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string image = tree.path("apple.po");
    ASSERT_EQ(disk::format_prodos(image, 280, "WORK"), disk::write_result::ok);
    dos::init(("A=" + image + ";C=" + tree.root()).c_str(), tree.root().c_str());
    Panels.drive[0] = 0;
    std::strcpy(Panels.path[0], "A:\\");
    std::strcpy(Panels.path_line[0], "A:\\");
    tree.write("DOS/readme.txt", "Read me.\r\n");
    Start();
    Panels.active = 1;
    file_info* entry = &Panels.files[1][FindFile(1, 1, "readme.txt")];
    EXPECT_THROW(DoConvert(entry, 0, 1), pc::test::script_exhausted);
    ExpectNotice(" Move ", {"Can't move", "\"readme.txt\"", "to", "\"readme.awp\""});
    EXPECT_EQ(tree.read("DOS/readme.txt"), "Read me.\r\n");
    disk::open_result r;
    auto im = disk::open(image, r);
    ASSERT_TRUE(im);
    std::vector<disk::entry> es;
    bool damaged = false;
    ASSERT_TRUE(disk::list(*im, 2, es, damaged));
    EXPECT_TRUE(es.empty()) << es.front().name;
}

// A conversion into a disk image that cannot take its target fails with
// the notice and a last line saying why; the image stays as it was, and a
// move keeps its source. A file of the target's name already in the image
// is never replaced.
TEST_F(ConvertTest, ATargetAnImageCannotTakeSaysWhy) {
    using edit_fn = void (*)(disk::prodos_edit&);
    struct row {
        const char* what;
        edit_fn fill;
        bool locked; // in a 2IMG marked locked
        const char* why;
    };
    const row rows[] = {
        {"a write-protected disk", nullptr, true, "The disk is write-protected."},
        {"a write-protected disk with a file of that name",
         [](disk::prodos_edit& ed) {
             ASSERT_EQ(ed.add_file(2, {"MEMO", 0x1A, 0}, {'o', 'l', 'd'}), disk::write_result::ok);
         },
         true, "The disk is write-protected."},
        {"a file of that name there",
         [](disk::prodos_edit& ed) {
             ASSERT_EQ(ed.add_file(2, {"MEMO", 0x1A, 0}, {'o', 'l', 'd'}), disk::write_result::ok);
         },
         false, "memo.awp exists"},
        {"a full volume directory",
         [](disk::prodos_edit& ed) {
             for (int i = 0; i < 51; ++i)
                 ASSERT_EQ(ed.add_file(2, {"F" + std::to_string(i), 0x04, 0}, {'x'}),
                           disk::write_result::ok);
         },
         false, "The directory is full."},
        {"a full disk",
         [](disk::prodos_edit& ed) {
             unsigned sub = 0;
             ASSERT_EQ(ed.make_dir(2, {"SUB"}, sub), disk::write_result::ok);
             for (int i = 0;
                  ed.add_file(sub, {"F" + std::to_string(i), 0x04, 0},
                              std::vector<unsigned char>(512, 'x')) == disk::write_result::ok;
                  ++i) {}
         },
         false, "The disk is full."},
    };
    for (const row& r : rows) {
        for (const int del : {0, 1}) {
            SCOPED_TRACE(std::string(r.what) + (del ? ", move" : ", convert"));
            const std::string po = tree.path("work.po");
            std::filesystem::remove(po);
            ASSERT_EQ(disk::format_prodos(po, 280, "WORK"), disk::write_result::ok);
            if (r.fill) {
                disk::prodos_edit ed;
                ASSERT_EQ(ed.begin(po), disk::write_result::ok);
                r.fill(ed);
                ASSERT_EQ(ed.commit(), disk::write_result::ok);
            }
            const std::string image = r.locked ? tree.path("work.2mg") : po;
            if (r.locked) tree.write("work.2mg", locked_two_img(tree.read("work.po")));
            const std::string bytes = file_text(image);
            dos::init(("A=" + image + ";C=" + tree.root()).c_str(), tree.root().c_str());
            Panels.drive[0] = 0;
            std::strcpy(Panels.path[0], "A:\\");
            std::strcpy(Panels.path_line[0], "A:\\");
            tree.write("DOS/memo.txt", "Dear reader,\r\n");
            fresh_console();
            Start();
            Panels.active = 1;
            file_info* entry = &Panels.files[1][FindFile(1, 1, "memo.txt")];
            EXPECT_THROW(DoConvert(entry, 0, del), pc::test::script_exhausted);
            if (del)
                ExpectNotice(" Move ", {"Can't move", "\"memo.txt\"", "to", "\"memo.awp\""}, r.why);
            else
                ExpectNotice(" Convert ", {"Can't convert", "\"memo.txt\"", "to", "\"memo.awp\""},
                             r.why);
            EXPECT_TRUE(file_text(image) == bytes);
            EXPECT_EQ(tree.read("DOS/memo.txt"), "Dear reader,\r\n");
        }
    }
}

// A file-size limit ends a converter that writes past it: the notice says
// so, and nothing is left.
TEST_F(ConvertTest, AFileSizeLimitSaysWhy) {
    tree.write("APPLE/letter.awp", sample("aw30test.awp")); // 1,830 bytes of text
    Start();
    CursorOn("letter.awp");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    pc::test::key(13);
    EXPECT_THROW(Convert(), pc::test::script_exhausted);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ExpectNotice(" Convert ", {"Can't convert", "\"letter.awp\"", "to", "\"letter.txt\""},
                 "The file is too large.");
    EXPECT_TRUE(std::filesystem::is_empty(tree.path("DOS")));
}

TEST(Cat2Path, AddsOneBackslashOnly) {
    char root[32] = "C:\\";
    cat2path(root, "letter.awp");
    EXPECT_STREQ(root, "C:\\letter.awp");
    char sub[32] = "D:\\DOCS";
    cat2path(sub, "letter.txt");
    EXPECT_STREQ(sub, "D:\\DOCS\\letter.txt");
}

// A record of an archive drive that cannot be read out (its header or its
// data does not check, or it is packed in a way not read) is refused with
// the normal notice and a last line saying what is wrong; nothing is made.
TEST_F(ConvertTest, AnArchiveRecordThatCannotBeReadSaysWhy) {
    const std::string dir = std::string(BIVERT_SOURCE_DIR) + "/tests/data/archives/";
    const auto archive = [&](const char* name) {
        std::ifstream in(dir + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The AppleWorks document's record with one bit of its access flags
    // flipped (its header CRC fails), or one of its stored data bytes (only
    // the data's CRC tells).
    std::string bad_header = archive("aw-lzw2.shk");
    const std::string record_id = "N\xF5\x46\xD8"; // how every record starts
    const std::size_t record = bad_header.rfind(record_id, bad_header.find("AW30TEST"));
    ASSERT_NE(record, std::string::npos);
    bad_header[record + 18] ^= 0x01;
    std::string bad_data = archive("aw-stored.shk");
    const std::size_t data = bad_data.find(sample("aw30test.awp").substr(0, 200));
    ASSERT_NE(data, std::string::npos);
    bad_data[data + 100] ^= 0x20;
    const std::string cases[][2] = {
        {bad_header, "The record is damaged."},
        {bad_data, "The record is damaged."},
        {archive("aw-bzip2.shk"), "bzip2 compression is not supported."},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string& why = c[1];
        SCOPED_TRACE(why);
        const std::string file = "in" + std::to_string(n++) + ".shk";
        tree.write(file, c[0]);
        dos::init(("A=" + tree.path(file) + ";C=" + tree.root()).c_str(), tree.root().c_str());
        Panels.drive[0] = 0;
        std::strcpy(Panels.path[0], "A:\\DOCS");
        std::strcpy(Panels.path_line[0], "A:\\DOCS");
        Start();
        CursorOn("aw30test.awp");
        pc::test::key(13);                                   // the offered name
        EXPECT_THROW(Convert(), pc::test::script_exhausted); // the notice waits
        int y = 1;
        while (y < 25 && screen_row(y).find("Can't convert") == std::string::npos)
            ++y;
        ASSERT_LT(y, 21);
        EXPECT_NE(screen_row(y + 1).find("\"aw30test.awp\""), std::string::npos);
        EXPECT_NE(screen_row(y + 3).find("\"aw30test.txt\""), std::string::npos);
        const std::size_t x = screen_row(y + 4).find(why);
        ASSERT_NE(x, std::string::npos) << screen_row(y + 4);
        EXPECT_EQ(pc::test::attr(static_cast<int>(x) + 1, y + 4), palette::Notice);
        EXPECT_TRUE(std::filesystem::is_empty(tree.path("DOS")));
    }
}

// A file on a disk image whose block lies outside the volume: the notice
// says the file is damaged.
TEST_F(ConvertTest, ADamagedFileOnAnImageSaysSo) {
    const std::string image = tree.path("apple.po");
    ASSERT_EQ(disk::format_prodos(image, 280, "WORK"), disk::write_result::ok);
    {
        disk::prodos_edit ed;
        ASSERT_EQ(ed.begin(image), disk::write_result::ok);
        const std::string text = sample("aw30test.awp");
        ASSERT_EQ(ed.add_file(2, {"LETTER", 0x1A, 0}, {text.begin(), text.end()}),
                  disk::write_result::ok);
        ASSERT_EQ(ed.commit(), disk::write_result::ok);
    }
    std::string bytes = tree.read("apple.po");
    const std::size_t entry = 2 * 512 + 4 + 39; // the first file's entry in the volume directory
    ASSERT_EQ(bytes.compare(entry + 1, 6, "LETTER"), 0);
    bytes[entry + 0x11] = bytes[entry + 0x12] = '\xFF'; // its key block: far past the end
    tree.write("apple.po", bytes);
    dos::init(("A=" + image + ";C=" + tree.root()).c_str(), tree.root().c_str());
    Panels.drive[0] = 0;
    std::strcpy(Panels.path[0], "A:\\");
    std::strcpy(Panels.path_line[0], "A:\\");
    Start();
    CursorOn("letter.awp");
    pc::test::key(13);
    EXPECT_THROW(Convert(), pc::test::script_exhausted);
    ExpectNotice(" Convert ", {"Can't convert", "\"letter.awp\"", "to", "\"letter.txt\""},
                 "The file is damaged.");
    EXPECT_TRUE(std::filesystem::is_empty(tree.path("DOS")));
}
