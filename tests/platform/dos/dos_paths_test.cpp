// SPDX-License-Identifier: MIT
// Drives, the current directory of each drive, path resolution and drives
// that are not ready.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dos_test_util.h"

namespace {

using dos_test::cwd;
using dos_test::names;

int handler_calls = 0;
int count_call() {
    ++handler_calls;
    return 0;
}

class DosPaths : public dos_test::drive_c {};

TEST_F(DosPaths, DriveMapAndStartDirectory) {
    tree.mkdir("d/sub");
    const std::string map = "a=/nonexistent-floppy;C=" + tree.root() + ";D=" + host("d") + "/";
    dos::init(map.c_str(), host("d/sub").c_str());
    EXPECT_EQ(dos::getdisk(), 3); // D:, the longest root that holds the start
    EXPECT_EQ(cwd(), "D:\\SUB");

    const dos::drive_table t = dos::query_drives();
    for (int d = 0; d < 26; ++d)
        EXPECT_EQ(t.in_use[d], d == 0 || d == 2 || d == 3) << char('A' + d);
    EXPECT_EQ(t.letters, 26);
    EXPECT_EQ(t.floppies, 1);
    EXPECT_EQ(t.single_floppy_as, 0);

    // A start directory outside every drive gets the first free letter from C:.
    dos::init(("A=" + host("d") + ";C=" + host("d")).c_str(), tree.root().c_str());
    EXPECT_EQ(dos::getdisk(), 3);
    EXPECT_EQ(cwd(), "D:\\");
    EXPECT_EQ(dos::query_drives().single_floppy_as, 0);
    dos::init(("B=" + host("d")).c_str(), host("d").c_str());
    EXPECT_EQ(dos::query_drives().single_floppy_as, 1);

    // A start directory too deep for a DOS path on C: gets a letter of its own.
    std::string deep = "d";
    for (int i = 0; i < 9; ++i)
        deep += "/DIRNAME" + std::to_string(i);
    tree.mkdir(deep);
    dos::init(("C=" + tree.root()).c_str(), host(deep).c_str());
    EXPECT_EQ(dos::getdisk(), 3);
    EXPECT_EQ(cwd(), "D:\\");
    EXPECT_EQ(dos::chdir("C:\\D\\DIRNAME0"), 0);
}

TEST_F(DosPaths, MalformedDriveMapFallsBackToDefault) {
    for (const char* bad : {"C", "C=", "C=relative/dir", "1=/", "C=/;C=/tmp", "CC=/", "C:/"}) {
        testing::internal::CaptureStderr();
        dos::init(bad, "/");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("BIVERT_DRIVES"), std::string::npos) << bad;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << bad;
        const dos::drive_table t = dos::query_drives();
        int mapped = 0;
        for (unsigned char u : t.in_use)
            mapped += u;
        EXPECT_EQ(mapped, 1) << bad;
        EXPECT_EQ(t.in_use[2], 1) << bad;
        EXPECT_EQ(cwd(), "C:\\") << bad;
    }
}

// The program refuses a malformed map before it starts, naming the item at
// fault; what a path names is not its business (a missing one is a drive
// that is not ready), only the syntax is.
TEST_F(DosPaths, DriveMapSyntaxIsCheckedItemByItem) {
    struct row {
        const char* map;
        const char* named; // nullptr: well formed
    };
    const row rows[] = {
        {"C=/", nullptr},
        {"a=/media/floppy;c=/srv/apple;", nullptr},
        {";;C=/x;;D=/no/such/dir", nullptr},
        {"C=/srv/disks/apple.po", nullptr}, // a path, whatever it names
        {"C=/with spaces/and=equals", nullptr},
        {"", nullptr},
        {";", "\";\" maps no drive"},
        {";;;", "\";;;\" maps no drive"},
        {"C", "\"C\" is not a letter, \"=\" and a path"},
        {"C=", "\"C=\" needs an absolute path"},
        {"C=/a;D=relative/dir", "\"D=relative/dir\" needs an absolute path"},
        {"1=/", "\"1=/\" is not"},
        {"C=/;c=/tmp", "\"c=/tmp\" maps C: a second time"},
        {"CC=/", "\"CC=/\" is not"},
        {"C:/", "\"C:/\" is not"},
        {" C=/", "\" C=/\" is not"},
        {"C=/x;\nD=/y", "\"?D=/y\" is not"}, // one line, whatever the value holds
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.map);
        char why[160] = "";
        EXPECT_EQ(dos::check_drive_map(r.map, why, sizeof why), r.named == nullptr);
        if (r.named) {
            EXPECT_NE(std::string(why).find(r.named), std::string::npos) << why;
            EXPECT_EQ(std::string(why).find('\n'), std::string::npos) << why;
        }
    }
    ::setenv("BIVERT_DRIVES", "Q", 1);
    char why[160] = "";
    EXPECT_FALSE(dos::check_drive_map(nullptr, why, sizeof why));
    ::unsetenv("BIVERT_DRIVES");
    EXPECT_TRUE(dos::check_drive_map(nullptr, why, sizeof why));
}

TEST_F(DosPaths, ResolvesCaseAliasesDotsAndSeparators) {
    tree.mkdir("Work Files/Sub");
    tree.mkdir("data");
    EXPECT_EQ(cwd(), "C:\\");
    EXPECT_EQ(dos::chdir("\\workfi~1\\sub"), 0);
    EXPECT_EQ(cwd(), "C:\\WORKFI~1\\SUB");
    EXPECT_EQ(dos::chdir(".."), 0);
    EXPECT_EQ(cwd(), "C:\\WORKFI~1");
    EXPECT_EQ(dos::chdir("\\"), 0);
    EXPECT_EQ(dos::chdir("work files/SUB/./"), 0); // host name, '/' and "." accepted
    EXPECT_EQ(cwd(), "C:\\WORKFI~1\\SUB");
    EXPECT_EQ(dos::chdir("..\\..\\..\\..\\DATA"), 0); // never above the root
    EXPECT_EQ(cwd(), "C:\\DATA");
    EXPECT_NE(dos::chdir("\\nothere"), 0);
    EXPECT_EQ(cwd(), "C:\\DATA");
    tree.write("data/file.txt", "x");
    EXPECT_NE(dos::chdir("file.txt"), 0);
    EXPECT_NE(dos::chdir(""), 0);
}

TEST_F(DosPaths, ChdirWithDriveKeepsCurrentDrive) {
    tree.mkdir("c/one");
    tree.mkdir("d/two");
    dos::init(("C=" + host("c") + ";D=" + host("d")).c_str(), host("c").c_str());
    EXPECT_EQ(dos::chdir("D:\\TWO"), 0);
    EXPECT_EQ(dos::getdisk(), 2);
    EXPECT_EQ(cwd(), "C:\\");
    EXPECT_EQ(dos::chdir("ONE"), 0);
    EXPECT_EQ(dos::setdisk(3), 26);
    EXPECT_EQ(cwd(), "D:\\TWO");
    EXPECT_EQ(dos::setdisk(7), 26); // unmapped: stays on D:
    EXPECT_EQ(dos::getdisk(), 3);
    EXPECT_EQ(dos::setdisk(2), 26);
    EXPECT_EQ(cwd(), "C:\\ONE");
    EXPECT_NE(dos::chdir("E:\\"), 0);
}

TEST_F(DosPaths, PathsOf80CharactersFail) {
    std::string rel, dos;
    for (int i = 0; i < 8; ++i) {
        rel += "DIRNAME" + std::string(1, char('0' + i)) + "/";
        dos += "\\DIRNAME" + std::string(1, char('0' + i));
    }
    rel += "LAST/X";
    dos += "\\LAST";
    tree.mkdir(rel);
    ASSERT_EQ(dos.size(), 77u); // C: and this make 79 characters, the most there can be
    EXPECT_EQ(dos::chdir(dos.c_str()), 0);
    EXPECT_EQ(cwd(), "C:" + dos);
    EXPECT_NE(dos::chdir("X"), 0); // would be 81 characters
    EXPECT_EQ(cwd(), "C:" + dos);
    char small[10];
    EXPECT_EQ(dos::getcwd(small, sizeof small), nullptr);
    EXPECT_NE(dos::chdir((dos + "\\X").c_str()), 0);
    EXPECT_EQ(dos::chdir(("." + std::string(78, '\\')).c_str()), 0);
    EXPECT_NE(dos::chdir(("." + std::string(79, '\\')).c_str()), 0);
    char buf[dos::Max_path];
    EXPECT_FALSE(dos::host_path(("\\" + std::string(79, 'x')).c_str(), buf, sizeof buf));
}

TEST_F(DosPaths, DriveNotReadyCallsHandlerOncePerCall) {
    tree.mkdir("floppy");
    const std::string floppy = host("floppy");
    dos::init(("A=" + floppy + ";C=" + tree.root()).c_str(), tree.root().c_str());
    dos::set_critical_error_handler(count_call);
    handler_calls = 0;
    ::rmdir(floppy.c_str()); // the diskette is taken out
    dos::ffblk b{};
    char buf[dos::Max_path];
    struct {
        const char* what;
        bool failed;
    } const calls[] = {
        {"chdir", dos::chdir("A:\\") != 0},
        {"findfirst", dos::findfirst("A:*.*", &b, dos::FA_DIREC) != 0},
        {"mkdir", dos::mkdir("A:\\NEW") != 0},
        {"rmdir", dos::rmdir("A:\\OLD") != 0},
        {"rename", dos::rename("A:\\X.TXT", "A:\\Y.TXT") != 0},
        {"unlink", dos::unlink("A:\\X.TXT") != 0},
        {"fopen", dos::fopen("A:\\BIVT.INI", "r") == nullptr},
        {"host_path", !dos::host_path("A:\\X.TXT", buf, sizeof buf)},
        {"getcwd", (dos::setdisk(0), dos::getcwd(buf, sizeof buf) == nullptr)},
    };
    int expected = 0;
    for (const auto& c : calls) {
        EXPECT_TRUE(c.failed) << c.what;
        ++expected;
    }
    EXPECT_EQ(handler_calls, expected);

    // Put back, the drive works again; an unmapped letter never asks.
    ASSERT_EQ(::mkdir(floppy.c_str(), 0755), 0);
    EXPECT_EQ(dos::chdir("A:\\"), 0);
    EXPECT_NE(dos::chdir("B:\\"), 0);
    EXPECT_NE(dos::mkdir("Q:\\NEW"), 0);
    EXPECT_EQ(handler_calls, expected);
}

TEST_F(DosPaths, UnreadableDirectoriesAndSymlinks) {
    if (!as_ordinary_user()) GTEST_SKIP() << "cannot drop to an ordinary user";
    tree.mkdir("locked");
    tree.mkdir("real");
    tree.write("real/inside.txt", "x");
    ASSERT_EQ(::chmod(host("locked").c_str(), 0), 0);
    ASSERT_EQ(::symlink("loop2", host("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", host("loop2").c_str()), 0);
    ASSERT_EQ(::symlink("self", host("self").c_str()), 0);
    ASSERT_EQ(::symlink("real", host("linked").c_str()), 0);
    ASSERT_EQ(::symlink("missing", host("broken").c_str()), 0);
    ASSERT_EQ(::mkfifo(host("fifo").c_str(), 0644), 0);

    // Listed, but entering fails cleanly and leaves the directory as it was.
    EXPECT_EQ(names("*.*", dos::FA_DIREC), (std::vector<std::string>{"LINKED", "LOCKED", "REAL"}));
    EXPECT_NE(dos::chdir("LOCKED"), 0);
    EXPECT_EQ(cwd(), "C:\\");
    dos::ffblk b{};
    EXPECT_EQ(dos::findfirst("LOCKED\\*.*", &b, 0), -1);
    EXPECT_NE(dos::chdir("self"), 0);
    EXPECT_NE(dos::chdir("loop1"), 0);
    EXPECT_EQ(dos::fopen("broken", "r"), nullptr);
    EXPECT_EQ(dos::chdir("linked"), 0); // links are followed as the host does
    EXPECT_EQ(names("*.*", 0), (std::vector<std::string>{"INSIDE.TXT"}));

    // A root that cannot be read is a drive that is not ready.
    dos::init(("C=" + tree.root() + ";D=" + host("locked")).c_str(), tree.root().c_str());
    dos::set_critical_error_handler(count_call);
    handler_calls = 0;
    EXPECT_NE(dos::chdir("D:\\"), 0);
    EXPECT_EQ(handler_calls, 1);
    ::chmod(host("locked").c_str(), 0755);

    // So is one that was read a moment ago and is locked now, and again
    // ready once it is opened.
    dos::init(("C=" + tree.root() + ";D=" + host("real")).c_str(), tree.root().c_str());
    dos::set_critical_error_handler(count_call);
    handler_calls = 0;
    EXPECT_EQ(dos::chdir("D:\\"), 0);
    ASSERT_EQ(::chmod(host("real").c_str(), 0), 0);
    EXPECT_NE(dos::chdir("D:\\"), 0);
    EXPECT_EQ(handler_calls, 1);
    ASSERT_EQ(::chmod(host("real").c_str(), 0755), 0);
    EXPECT_EQ(dos::chdir("D:\\"), 0);
    EXPECT_EQ(handler_calls, 1);
}

} // namespace
