// SPDX-License-Identifier: MIT
// ShrinkIt and Binary II archives as drives through the DOS services: the
// listing a panel reads, a file copied out for a converter, a record that
// does not check refused before anything runs, a ShrinkIt file archive
// changed as an image is (read by nulib2 afterwards), and every change to
// a Binary II file or a disk archive refused as on a write-protected disk,
// the archive left untouched.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "disks/codecs/unpack.h"
#include "dos_test_util.h"
#include "support/test_files.h"

namespace {

using testing_support::file_text;

using dos_test::names;
using dos_test::search;
using strings = std::vector<std::string>;

std::string data(const std::string& name) {
    return std::string(BIVERT_SOURCE_DIR) + "/tests/data/" + name;
}

// C: is a temporary tree, A: an archive copied into it.
class DosArchive : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::fresh_platform();
        tree.mkdir("c");
        tree.mkdir("bin");
        const char* p = std::getenv("PATH");
        old_path = p && *p ? p : "/usr/bin:/bin";
        ::setenv("PATH", (tree.path("bin") + ":" + old_path).c_str(), 1);
        // Copies its source to its target, as a converter would.
        tree.write("bin/copyout", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
        ::chmod(tree.path("bin/copyout").c_str(), 0755);
    }
    void TearDown() override { ::setenv("PATH", old_path.c_str(), 1); }
    void map(const std::string& file, const std::string& bytes) {
        archive = tree.path(file);
        tree.write(file, bytes);
        dos::init(("A=" + archive + ";C=" + tree.path("c")).c_str(), tree.path("c").c_str());
    }
    void map(const std::string& file) { map(file, file_text(data("archives/" + file))); }
    int copy_out(const char* from, const char* to) {
        const char* const args[2] = {from, to};
        return dos::run("copyout", args, 2);
    }

    testing_support::temp_tree tree;
    std::string archive, old_path;
};

TEST_F(DosArchive, FilesOfAnArchiveAreListedAndCopiedOut) {
    for (const char* file : {"aw-lzw2.shk", "aw.bqy"}) {
        SCOPED_TRACE(file);
        map(file);
        EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC), (strings{"DOCS", "MATHQUIZ.ASP"}));
        EXPECT_EQ(names("A:\\DOCS\\*.*", 0), (strings{"AW30TEST.AWP", "PRESIDNT.ADB"}));
        for (const dos_test::found& f : search("A:\\MATHQUIZ.ASP", 0)) {
            EXPECT_EQ(f.attrib, dos::FA_ARCH);
            EXPECT_EQ(f.date, (2026 - 1980) << 9 | 1 << 5 | 2);
            EXPECT_EQ(f.time, 3 << 11 | 4 << 5);
        }
        ASSERT_EQ(copy_out("A:\\DOCS\\AW30TEST.AWP", "C:\\OUT.TXT"), 0);
        EXPECT_EQ(tree.read("c/OUT.TXT"), file_text(data("appleworks/aw30test.awp")));
        ::unlink(tree.path("c/OUT.TXT").c_str());
    }
}

TEST_F(DosArchive, ADiskArchiveIsItsVolume) {
    map("test-files.sdk");
    EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC), (strings{"CODE", "DOCS", "GRAPHICS"}));
    EXPECT_EQ(names("A:\\DOCS\\*.AWP", 0), (strings{"APPLEW~1.AWP", "AW51TE~1.AWP"}));
    EXPECT_EQ(dos_test::host_name("A:\\DOCS\\APPLEW~1.AWP"), "AppleWorks Test.AWP");
    ASSERT_EQ(copy_out("A:\\DOCS\\APPLEW~1.AWP", "C:\\OUT.TXT"), 0);
    EXPECT_EQ(tree.read("c/OUT.TXT"), file_text(data("appleworks/aw30test.awp")));
}

// An AppleWorks record stored under an upper-case ProDOS name lists in the
// letter case its aux type gives. Two records whose names differ only in
// those flags are two files, each found under its own name.
TEST_F(DosArchive, AppleWorksNamesTakeTheirLowerCaseFlags) {
    map("aw-case.shk");
    EXPECT_EQ(names("A:\\*.AWP", 0), strings{"APPLEW~1.AWP"});
    EXPECT_EQ(dos_test::host_name("A:\\APPLEW~1.AWP"), "AppleWorks Test.AWP");

    // DOCS/PRESIDNT made a twin of DOCS/AW30TEST: "aw30" flagged.
    std::string bytes = file_text(data("archives/aw.bny"));
    constexpr std::size_t twin = 2560; // the header of DOCS/PRESIDNT
    ASSERT_EQ(bytes.compare(twin + 24, 13, "DOCS/PRESIDNT"), 0);
    bytes.replace(twin + 24, 13, "DOCS/AW30TEST");
    bytes[twin + 4] = 0x1A;
    bytes[twin + 5] = static_cast<char>(0xF0);
    map("twins.bny", bytes);
    std::map<std::string, std::string> got;
    for (const std::string& n : names("A:\\DOCS\\*.AWP", 0)) {
        const std::string dos = "A:\\DOCS\\" + n;
        ASSERT_EQ(copy_out(dos.c_str(), "C:\\OUT"), 0) << n;
        got[dos_test::host_name(dos.c_str())] = tree.read("c/OUT");
        ::unlink(tree.path("c/OUT").c_str());
    }
    EXPECT_EQ(got, (std::map<std::string, std::string>{
                       {"AW30TEST.AWP", file_text(data("appleworks/aw30test.awp"))},
                       {"aw30TEST.AWP", file_text(data("appleworks/presidnt.adb"))}}));
}

TEST_F(DosArchive, ARecordThatDoesNotCheckIsNotCopiedOut) {
    std::string bytes = file_text(data("archives/aw-lzw2.shk"));
    bytes[48 + 18] ^= 0x01; // the first record (DOCS:PRESIDNT): its header CRC fails
    map("damaged.shk", bytes);
    EXPECT_EQ(names("A:\\DOCS\\*.*", 0), (strings{"AW30TEST.AWP", "PRESIDNT.ADB"}));
    EXPECT_NE(copy_out("A:\\DOCS\\PRESIDNT.ADB", "C:\\OUT.DBF"), 0);
    EXPECT_FALSE(tree.exists("c/OUT.DBF"));
    EXPECT_EQ(copy_out("A:\\DOCS\\AW30TEST.AWP", "C:\\OUT.TXT"), 0);
}

TEST_F(DosArchive, ArchivesNeverWrittenRefuseEveryChange) {
    tree.write("c/NOTE.TXT", "hello\n");
    for (const char* file : {"aw.bny", "test-files.sdk"}) {
        SCOPED_TRACE(file);
        map(file);
        const std::string before = file_text(archive);
        EXPECT_EQ(dos::mkdir("A:\\NEWDIR"), -1);
        EXPECT_EQ(dos::rename("A:\\DOCS", "A:\\OTHER"), -1);
        EXPECT_EQ(dos::unlink("A:\\DOCS\\AW30TEST.AWP"), -1);
        EXPECT_NE(copy_out("C:\\NOTE.TXT", "A:\\NOTE.AWP"), 0);
        EXPECT_TRUE(file_text(archive) == before);
        EXPECT_EQ(names("A:\\NOTE.AWP", 0), strings{});
    }
}

// Every change a drive makes, in a ShrinkIt archive and one in a Binary II
// wrapper: the archive lists it afterwards, and nulib2 finds every record
// whole and gives back the file converted in.
TEST_F(DosArchive, AShrinkItArchiveTakesChangesAsAnImageDoes) {
    tree.write("c/NOTE.GWP", "A note\r");
    for (const char* file : {"aw-lzw2.shk", "Samples.BXY"}) {
        SCOPED_TRACE(file);
        map(file);
        ASSERT_EQ(dos::mkdir("A:\\LETTERS"), 0);
        ASSERT_EQ(copy_out("C:\\NOTE.GWP", "A:\\LETTERS\\NOTE.GWP"), 0);
        ASSERT_EQ(copy_out("C:\\NOTE.GWP", "A:\\TWO.GWP"), 0);
        ASSERT_EQ(dos::rename("A:\\TWO.GWP", "A:\\THREE.GWP"), 0);
        ASSERT_EQ(dos::unlink("A:\\THREE.GWP"), 0);
        EXPECT_EQ(names("A:\\LETTERS\\*.*", 0), strings{"NOTE.GWP"});
        EXPECT_EQ(names("A:\\THREE.GWP", 0), strings{});
        EXPECT_EQ(dos::rmdir("A:\\LETTERS"), -1); // not empty
        if (std::system("command -v nulib2 >/dev/null 2>&1") != 0) continue;
        EXPECT_EQ(std::system(("nulib2 -t '" + archive + "' >/dev/null 2>&1").c_str()), 0);
        const std::string out = tree.path("c/back");
        const std::string cmd = "nulib2 -p '" + archive + "' LETTERS:NOTE > '" + out + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(tree.read("c/back"), "A note\r");
    }
}

TEST_F(DosArchive, ADamagedArchiveIsADriveNotReady) {
    static int calls;
    calls = 0;
    std::string cut = file_text(data("archives/dirtest.sdk"));
    cut.resize(cut.size() / 2);
    map("cut.sdk", cut);
    dos::set_critical_error_handler([]() {
        ++calls;
        return 0;
    });
    dos::ffblk b{};
    EXPECT_EQ(dos::findfirst("A:\\*.*", &b, dos::FA_DIREC), -1);
    EXPECT_EQ(calls, 1);
}

} // namespace
