// SPDX-License-Identifier: MIT
// Disk images as drives through the DOS services: the listing a panel
// reads, change of directory, change detection, a file copied out for a
// converter, writing into ProDOS images, and every change refused by the
// images that are not written, left untouched.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "disks/edit/working_copy.h"
#include "disks/image.h"
#include "disks/write.h"
#include "dos_test_util.h"
#include "platform/pc.h"
#include "support/dos33_check.h"
#include "support/edit_hooks.h"
#include "support/prodos_check.h"
#include "support/test_files.h"

namespace {

using testing_support::file_text;

using dos_test::names;
using dos_test::search;
using strings = std::vector<std::string>;

std::string image_data(const std::string& name) {
    return std::string(BIVERT_SOURCE_DIR) + "/tests/data/images/" + name;
}

unsigned short dos_date(int y, int m, int d) {
    return static_cast<unsigned short>((y - 1980) << 9 | m << 5 | d);
}
unsigned short dos_time(int h, int m) {
    return static_cast<unsigned short>(h << 11 | m << 5);
}

// C: is a temporary tree, A: an image copied into it.
class DosImage : public ::testing::Test {
  protected:
    void map(const std::string& image) {
        std::filesystem::copy_file(image_data(image), tree.path(image),
                                   std::filesystem::copy_options::overwrite_existing);
        ::chmod(tree.path(image).c_str(), 0644);
        image_path = tree.path(image);
        tree.mkdir("c");
        dos::init(("A=" + image_path + ";C=" + tree.path("c")).c_str(), tree.path("c").c_str());
    }
    // A stand-in converter, in a directory of its own put first on PATH (an
    // absolute entry, where converters may be found).
    void converter(const std::string& name, const std::string& script) {
        if (old_path.empty()) {
            tree.mkdir("bin");
            const char* p = std::getenv("PATH");
            old_path = p && *p ? p : "/usr/bin:/bin";
            ::setenv("PATH", (tree.path("bin") + ":" + old_path).c_str(), 1);
        }
        tree.write("bin/" + name, script);
        ::chmod(tree.path("bin/" + name).c_str(), 0755);
    }
    void TearDown() override {
        if (!old_path.empty()) ::setenv("PATH", old_path.c_str(), 1);
    }

    testing_support::temp_tree tree;
    std::string image_path;
    std::string old_path;
};

TEST_F(DosImage, ListingNamesSizesDatesAndDirectories) {
    map("samples-800k.po.gz");
    EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC), (strings{"CODE", "DOCS", "GRAPHICS"}));
    EXPECT_EQ(names("A:\\*.*", 0), strings{});
    ASSERT_EQ(dos::chdir("A:\\DOCS"), 0);
    dos::setdisk(0);
    EXPECT_EQ(dos_test::cwd(), "A:\\DOCS");
    // The AppleWorks kinds and text by their types; other types keep names
    // without a panel's extension.
    EXPECT_EQ(names("*.AWP", 0), (strings{"APPLEW~1.AWP", "AW51TE~1.AWP"}));
    EXPECT_EQ(names("*.ADB", 0), (strings{"PRESID~1.ADB"}));
    EXPECT_EQ(names("*.ASP", 0), (strings{"MATHQU~1.ASP"}));
    // AppleWorks files in the letter case their aux types give.
    for (auto [dos, host] : {std::pair{"APPLEW~1.AWP", "AppleWorks Test.AWP"}, // $EE7B
                             {"AW51TE~1.AWP", "AW51 Test.AWP"},                // $800B
                             {"PRESID~1.ADB", "Presidents.ADB"},               // $C07F
                             {"MATHQU~1.ASP", "Math Quiz.ASP"},                // $807B
                             {"SAMPLE~1.GWP", "SAMPLE.TEXT.GWP"}})             // text: as stored
        EXPECT_EQ(dos_test::host_name(dos), host) << dos;
    EXPECT_EQ(names("*.GWP", 0), (strings{"RANDOM~1.GWP", "SAMPLE~1.GWP"}));
    EXPECT_EQ(names("*.TXT", 0), strings{});
    const auto all = search("*.*", dos::FA_DIREC);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].name, ".");
    EXPECT_EQ(all[1].name, "..");
    bool seen = false;
    for (const dos_test::found& f : all) {
        if (f.name != "APPLEW~1.AWP") continue;
        seen = true;
        EXPECT_EQ(f.size, 2214);
        EXPECT_EQ(f.date, dos_date(2004, 10, 13));
        EXPECT_EQ(f.time, dos_time(12, 6));
        EXPECT_EQ(f.attrib, dos::FA_ARCH);
    }
    EXPECT_TRUE(seen);
    // Aliases stay what they were on every later read.
    EXPECT_EQ(names("A:\\DOCS\\APPLEW~1.AWP", 0), (strings{"APPLEW~1.AWP"}));
    EXPECT_EQ(names("A:\\DOCS\\*.AWP", 0), (strings{"APPLEW~1.AWP", "AW51TE~1.AWP"}));

    // A locked file is read-only; an undated one 1-01-80 0:00.
    ASSERT_EQ(dos::chdir("A:\\GRAPHICS\\PRINTSHOP"), 0);
    for (const dos_test::found& f : search("A:PS*.*", 0)) {
        EXPECT_EQ(f.attrib & dos::FA_RDONLY, dos::FA_RDONLY) << f.name;
        EXPECT_EQ(f.date, dos_date(1980, 1, 1)) << f.name;
        EXPECT_EQ(f.time, 0) << f.name;
    }
    EXPECT_EQ(dos::chdir("A:\\DOCS\\APPLEW~1.AWP"), -1);
    EXPECT_EQ(dos::chdir("A:\\NOWHERE"), -1);
    EXPECT_EQ(dos::chdir("A:.."), 0);
    EXPECT_EQ(dos::chdir("A:.."), 0);
    EXPECT_EQ(dos_test::cwd(), "A:\\");
}

// "." and ".." in an image show the dates of the directories they stand
// for: a directory's own entry, and for the root, which has none, the
// image file's.
TEST_F(DosImage, DotEntriesCarryTheirDirectoriesDates) {
    image_path = tree.path("work.po");
    ASSERT_EQ(disk::format_prodos(image_path, 280, "WORK"), disk::write_result::ok);
    {
        disk::prodos_edit ed;
        ASSERT_EQ(ed.begin(image_path), disk::write_result::ok);
        disk::new_file sub{"SUB"}, inner{"INNER"};
        sub.modified = {1995, 3, 4, 11, 22};
        inner.modified = {1996, 5, 6, 7, 8};
        unsigned sub_key = 0, inner_key = 0;
        ASSERT_EQ(ed.make_dir(2, sub, sub_key), disk::write_result::ok);
        ASSERT_EQ(ed.make_dir(sub_key, inner, inner_key), disk::write_result::ok);
        ASSERT_EQ(ed.commit(), disk::write_result::ok);
    }
    struct tm when {};
    when.tm_year = 91;
    when.tm_mon = 0;
    when.tm_mday = 2;
    when.tm_hour = 10;
    when.tm_isdst = -1;
    const timespec times[2] = {{::mktime(&when), 0}, {::mktime(&when), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, image_path.c_str(), times, 0), 0);
    tree.mkdir("c");
    dos::init(("A=" + image_path + ";C=" + tree.path("c")).c_str(), tree.path("c").c_str());
    struct row {
        const char* dir;
        unsigned short self_date, self_time, parent_date, parent_time;
    };
    const row rows[] = {
        {"A:\\SUB\\*.*", dos_date(1995, 3, 4), dos_time(11, 22), dos_date(1991, 1, 2),
         dos_time(10, 0)},
        {"A:\\SUB\\INNER\\*.*", dos_date(1996, 5, 6), dos_time(7, 8), dos_date(1995, 3, 4),
         dos_time(11, 22)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.dir);
        const auto all = search(r.dir, dos::FA_DIREC);
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all[0].name, ".");
        EXPECT_EQ(all[0].date, r.self_date);
        EXPECT_EQ(all[0].time, r.self_time);
        EXPECT_EQ(all[1].name, "..");
        EXPECT_EQ(all[1].date, r.parent_date);
        EXPECT_EQ(all[1].time, r.parent_time);
    }
}

// A locked file on a disk that is written is refused as a file DOS may
// not change, not as a write-protected disk.
TEST_F(DosImage, ALockedFileIsNotAWriteProtectedDisk) {
    image_path = tree.path("work.po");
    ASSERT_EQ(disk::format_prodos(image_path, 280, "WORK"), disk::write_result::ok);
    {
        disk::prodos_edit ed;
        ASSERT_EQ(ed.begin(image_path), disk::write_result::ok);
        disk::new_file locked{"LETTER", 0x1A, 0};
        locked.locked = true;
        ASSERT_EQ(ed.add_file(2, locked, {'A', 'W'}), disk::write_result::ok);
        ASSERT_EQ(ed.commit(), disk::write_result::ok);
    }
    tree.mkdir("c");
    dos::init(("A=" + image_path + ";C=" + tree.path("c")).c_str(), tree.path("c").c_str());
    EXPECT_EQ(dos::unlink("A:\\LETTER.AWP"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_STREQ(dos::cause_of(errno), "");
    EXPECT_EQ(dos::rename("A:\\LETTER.AWP", "A:\\MEMO.AWP"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(names("A:\\*.AWP", 0), strings{"LETTER.AWP"});
}

// A file of the target's name that another program put into the image
// while the converter ran is not replaced either: the run fails saying so.
TEST_F(DosImage, ATargetPutThereMeanwhileIsKept) {
    image_path = tree.path("work.po");
    ASSERT_EQ(disk::format_prodos(image_path, 280, "WORK"), disk::write_result::ok);
    const std::string other = tree.path("other.po");
    ASSERT_EQ(disk::format_prodos(other, 280, "WORK"), disk::write_result::ok);
    {
        disk::prodos_edit ed;
        ASSERT_EQ(ed.begin(other), disk::write_result::ok);
        ASSERT_EQ(ed.add_file(2, {"NOTE", 0x1A, 0}, {'o', 'l', 'd'}), disk::write_result::ok);
        ASSERT_EQ(ed.commit(), disk::write_result::ok);
    }
    tree.mkdir("c");
    tree.write("c/note.txt", "hello\n");
    converter("racing", "#!/bin/sh\ncp \"$1\" \"$2\"\ncp '" + other + "' '" + image_path + "'\n");
    dos::init(("A=" + image_path + ";C=" + tree.path("c")).c_str(), tree.path("c").c_str());
    const char* const args[2] = {"C:\\NOTE.TXT", "A:\\NOTE.AWP"};
    char why[80];
    EXPECT_NE(dos::run("racing", args, 2, why, sizeof why), 0);
    EXPECT_STREQ(why, "note.awp exists");
    EXPECT_EQ(file_text(image_path), file_text(other));
}

// A change the host refuses to write (a file-size limit smaller than the
// image) fails with that cause, and the image stays as it was.
TEST_F(DosImage, AFileSizeLimitIsTheCauseOfAFailedChange) {
    image_path = tree.path("work.po");
    ASSERT_EQ(disk::format_prodos(image_path, 280, "WORK"), disk::write_result::ok);
    const std::string before = file_text(image_path);
    tree.mkdir("c");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{100 * 1024, 100 * 1024}; // the image is 140K
        ::setrlimit(RLIMIT_FSIZE, &limit);
        dos::init(("A=" + image_path + ";C=" + tree.path("c")).c_str(), tree.path("c").c_str());
        const bool failed = dos::mkdir("A:\\NEW") == -1;
        _exit(failed && std::string(dos::cause_of(errno)) == "The file is too large." ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(file_text(image_path) == before);
}

TEST_F(DosImage, Dos33NamesAndTextFiles) {
    map("simple-sparse.do");
    EXPECT_EQ(names("A:\\*.GWP", 0),
              (strings{"SPARSE~1.GWP", "TXTBIG~1.GWP", "TXTNOT~1.GWP", "TXTSMA~1.GWP"}));
    // Blanks and letter case make aliases; "case test" and "CASE TEST" stay apart.
    const strings all = names("A:\\*.*", 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "CASETE~1"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "CASETE~2"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "HELLO"), 1);
    for (const dos_test::found& f : search("A:\\TXTSMA~1.GWP", 0)) {
        EXPECT_EQ(f.size, 23);
        EXPECT_EQ(f.date, dos_date(1980, 1, 1));
    }
    // A random-access text file is listed and handed to a converter whole.
    const auto sparse = search("A:\\SPARSE~1.GWP", 0);
    ASSERT_EQ(sparse.size(), 1u);
    EXPECT_EQ(sparse[0].size, 488 * 256 + 4);
    converter("imgcopy", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    const char* const args[2] = {"A:\\SPARSE~1.GWP", "C:\\SPARSE.TXT"};
    ASSERT_EQ(dos::run("imgcopy", args, 2), 0);
    const std::string out = tree.read("c/SPARSE.TXT");
    ASSERT_EQ(out.size(), 488u * 256 + 4);
    EXPECT_EQ(out.substr(488 * 256), "488\r");
}

TEST_F(DosImage, WhatIsNotAnImageIsADriveNotReady) {
    static int calls;
    calls = 0;
    for (const char* bad : {"nonsense.do.gz", "empty.po", "text.po"}) {
        tree.write("empty.po", "");
        tree.write("text.po", std::string(143360, 'x'));
        if (std::string(bad) == "nonsense.do.gz")
            std::filesystem::copy_file(image_data(bad), tree.path(bad),
                                       std::filesystem::copy_options::overwrite_existing);
        tree.mkdir("c");
        dos::init(("A=" + tree.path(bad) + ";C=" + tree.path("c")).c_str(), tree.path("c").c_str());
        dos::set_critical_error_handler([]() {
            ++calls;
            return 0;
        });
        dos::ffblk b{};
        EXPECT_EQ(dos::findfirst("A:\\*.*", &b, dos::FA_DIREC), -1) << bad;
        EXPECT_EQ(dos::chdir("A:\\"), -1) << bad;
    }
    EXPECT_EQ(calls, 6);
}

TEST_F(DosImage, ChangesByAnotherProgramAreSeen) {
    map("simple-dir-test.po");
    EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC), (strings{"FILES_~1.WIT", "PRODOS~1.1", "SUBDIR1"}));
    // Another program puts a different volume in place (as an emulator's save does).
    const std::string fresh = tree.path("fresh.po");
    std::filesystem::copy_file(image_data("extended.do"), fresh);
    ASSERT_EQ(::rename(fresh.c_str(), image_path.c_str()), 0);
    EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC), (strings{"EXTTEXT.GWP", "HELVET~1"}));
    // Rewritten in place with the same size: the modification time tells.
    std::filesystem::copy_file(image_data("simple-dir-test.po"), image_path,
                               std::filesystem::copy_options::overwrite_existing);
    const timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, image_path.c_str(), later, 0), 0);
    EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC), (strings{"FILES_~1.WIT", "PRODOS~1.1", "SUBDIR1"}));
}

// The letter's root is read as whatever it is at each use: a directory
// that an image file replaced (and back) is listed as what it is now.
TEST_F(DosImage, ARootThatBecomesAnotherKindIsReadAsWhatItIsNow) {
    const std::string root = tree.path("medium");
    tree.mkdir("medium");
    tree.write("medium/host file.txt", "x");
    dos::init(("A=" + root).c_str(), tree.root().c_str());
    EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC), (strings{"HOSTFI~1.TXT"}));
    std::filesystem::remove_all(root);
    std::filesystem::copy_file(image_data("simple-dir-test.po"), root);
    EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC), (strings{"FILES_~1.WIT", "PRODOS~1.1", "SUBDIR1"}));
    EXPECT_EQ(dos::chdir("A:\\SUBDIR1"), 0);
    std::filesystem::remove(root);
    tree.mkdir("medium");
    tree.write("medium/host file.txt", "x");
    EXPECT_EQ(dos::chdir("A:\\"), 0);
    EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC), (strings{"HOSTFI~1.TXT"}));
}

TEST_F(DosImage, ReadOnlyImagesRefuseEveryChange) {
    tree.write("note.txt", "hello\n");
    converter("copyin", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    // A track image, a 2IMG marked locked, an image file without write
    // permission.
    for (const char* image : {"prodos-bigfiles.woz.gz", "prodos-disk.2mg", "simple-dir-test.po"}) {
        SCOPED_TRACE(image);
        map(image);
        if (std::string(image) == "simple-dir-test.po") ::chmod(image_path.c_str(), 0444);
        dos::init(("A=" + image_path + ";C=" + tree.root()).c_str(), tree.root().c_str());
        struct stat before;
        ASSERT_EQ(::stat(image_path.c_str(), &before), 0);
        const std::string bytes = file_text(image_path);
        const strings all = names("A:\\*.*", dos::FA_DIREC);
        ASSERT_FALSE(all.empty());
        const std::string some = "A:\\" + all.front();
        const std::string protected_disk = "The disk is write-protected.";
        EXPECT_EQ(dos::mkdir("A:\\NEWDIR"), -1);
        EXPECT_EQ(dos::cause_of(errno), protected_disk);
        EXPECT_EQ(dos::rename(some.c_str(), "A:\\OTHER"), -1);
        EXPECT_EQ(dos::cause_of(errno), protected_disk);
        EXPECT_EQ(dos::unlink(some.c_str()), -1);
        const char* const args[2] = {"C:\\NOTE.TXT", "A:\\NOTE.AWP"};
        char why[80];
        EXPECT_NE(dos::run("copyin", args, 2, why, sizeof why), 0);
        EXPECT_EQ(why, protected_disk);
        struct stat after;
        ASSERT_EQ(::stat(image_path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_TRUE(file_text(image_path) == bytes);
        EXPECT_EQ(names("A:\\NOTE.AWP", 0), strings{});
    }
}

// An archive one of whose records does not match its header's CRC is not
// written; each change says the disk is damaged (not bare, not as on a
// write-protected disk) and leaves it as it was.
TEST_F(DosImage, AChangeToADamagedArchiveSaysTheDiskIsDamaged) {
    std::string bytes =
        file_text(std::string(BIVERT_SOURCE_DIR) + "/tests/data/archives/aw-lzw2.shk");
    const std::size_t second = bytes.find("N\xF5"
                                          "F\xD8",
                                          64);
    ASSERT_NE(second, std::string::npos);
    bytes[second + 0x20] ^= 1; // a date byte: the record reads, its CRC fails
    tree.write("bad.shk", bytes);
    tree.write("c/NOTE.TXT", "hello\n");
    image_path = tree.path("bad.shk");
    dos::init(("A=" + image_path + ";C=" + tree.path("c")).c_str(), tree.path("c").c_str());
    converter("copyin", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    const std::string damaged = "The disk is damaged.";
    EXPECT_EQ(dos::mkdir("A:\\NEWDIR"), -1);
    EXPECT_EQ(dos::cause_of(errno), damaged);
    const char* const args[2] = {"C:\\NOTE.TXT", "A:\\NOTE.GWP"};
    char why[80];
    EXPECT_NE(dos::run("copyin", args, 2, why, sizeof why), 0);
    EXPECT_EQ(why, damaged);
    EXPECT_TRUE(file_text(image_path) == bytes);
}

TEST_F(DosImage, WritingIntoAProDOSImage) {
    map("simple-dir-test.po");
    ::chmod(image_path.c_str(), 0640);
    auto sound = [&](const char* after) {
        disk::open_result r;
        auto im = disk::open(image_path, r);
        ASSERT_TRUE(im) << after;
        const auto problems = prodos_check::check(*im);
        EXPECT_TRUE(problems.empty()) << after << ": " << problems.front();
        struct stat sb;
        ASSERT_EQ(::stat(image_path.c_str(), &sb), 0);
        EXPECT_EQ(sb.st_mode & 07777, 0640u) << after;
    };
    EXPECT_EQ(dos::mkdir("A:\\Letters"), 0);
    EXPECT_EQ(dos::mkdir("A:\\LETTERS"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dos::mkdir("A:\\SUBDIR1\\NEW"), 0);
    sound("mkdir");
    EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC),
              (strings{"FILES_~1.WIT", "LETTERS", "PRODOS~1.1", "SUBDIR1"}));

    // A conversion into the image: the converter writes a host file, which
    // goes in as an AppleWorks file with the typed name's lower case kept.
    tree.write("c/note.txt", "hello\n");
    converter("copyin", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    const char* const args[2] = {"C:\\NOTE.TXT", "A:\\LETTERS\\Note.awp"};
    ASSERT_EQ(dos::run("copyin", args, 2), 0);
    sound("converted into");
    ASSERT_EQ(names("A:\\LETTERS\\*.AWP", 0), strings{"NOTE.AWP"});
    {
        disk::open_result r;
        auto im = disk::open(image_path, r);
        std::vector<disk::entry> es;
        bool damaged = false;
        ASSERT_TRUE(disk::list(*im, 2, es, damaged));
        const auto dir =
            std::find_if(es.begin(), es.end(), [](auto& e) { return e.name == "LETTERS"; });
        ASSERT_NE(dir, es.end());
        ASSERT_TRUE(disk::list(*im, dir->key, es, damaged));
        ASSERT_EQ(es.size(), 1u);
        EXPECT_EQ(es[0].name, "NOTE");
        EXPECT_EQ(es[0].file_type, 0x1A);
        EXPECT_EQ(es[0].aux_type, 0x0070); // "Note": o, t, e in lower case
        std::vector<unsigned char> back;
        ASSERT_TRUE(disk::read_file(*im, es[0], back));
        EXPECT_EQ(std::string(back.begin(), back.end()), "hello\n");
    }
    // A target already there is never replaced: the converter does not run.
    tree.write("c/note.txt", "hello again\n");
    char why[80];
    EXPECT_EQ(dos::run("copyin", args, 2, why, sizeof why), -1);
    EXPECT_STREQ(why, "note.awp exists");
    sound("not converted over");
    EXPECT_EQ(search("A:\\LETTERS\\NOTE.AWP", 0).front().size, 6);

    // Other types: the extension stays in the name.
    const char* const readme[2] = {"C:\\NOTE.TXT", "A:\\README.DOC"};
    ASSERT_EQ(dos::run("copyin", readme, 2), 0);
    EXPECT_EQ(names("A:\\README.DOC", 0), strings{"README.DOC"});

    EXPECT_EQ(dos::rename("A:\\LETTERS\\NOTE.AWP", "A:\\LETTERS\\MEMO.AWP"), 0);
    EXPECT_EQ(dos::rename("A:\\LETTERS", "A:\\MAIL"), 0);
    EXPECT_EQ(dos::rename("A:\\README.DOC", "A:\\MAIL\\README.DOC"), -1); // not across directories
    sound("renamed");
    EXPECT_EQ(names("A:\\MAIL\\*.*", 0), strings{"MEMO.AWP"});
    EXPECT_EQ(dos::rmdir("A:\\MAIL"), -1);
    EXPECT_EQ(dos::unlink("A:\\MAIL\\MEMO.AWP"), 0);
    EXPECT_EQ(dos::rmdir("A:\\MAIL"), 0);
    EXPECT_EQ(dos::rmdir("A:\\SUBDIR1\\NEW"), 0);
    EXPECT_EQ(dos::unlink("A:\\README.DOC"), 0);
    sound("removed");
    EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC), (strings{"FILES_~1.WIT", "PRODOS~1.1", "SUBDIR1"}));
}

TEST_F(DosImage, WritingIntoADos33Image) {
    map("simple-sparse.do");
    auto sound = [&](const char* after) {
        const auto r = dos33_check::read(dos33_check::volume_bytes(image_path));
        EXPECT_TRUE(r.problems.empty()) << after << ": " << r.problems.front();
        return r;
    };
    // A conversion into the disk: a DOS 3.3 text file named by the stem,
    // high-bit ASCII on the disk, read back as the converter wrote it.
    tree.write("c/note.txt", "Dear Sir\rYours\r");
    tree.write("c/memo.txt", "memo\r");
    converter("copyin", "#!/bin/sh\ntouch \"" + tree.path("ran") + "\"\ncp \"$1\" \"$2\"\n");
    const char* const args[2] = {"C:\\NOTE.TXT", "A:\\Note.gwp"};
    ASSERT_EQ(dos::run("copyin", args, 2), 0);
    auto r = sound("converted into");
    ASSERT_TRUE(r.find("NOTE"));
    EXPECT_EQ(r.find("NOTE")->type, 0u);
    const auto stored = r.find("NOTE")->text();
    const std::string text(stored.begin(), stored.end());
    EXPECT_EQ(text, "Dear Sir\rYours\r");
    EXPECT_EQ(names("A:\\NOTE.GWP", 0), strings{"NOTE.GWP"});
    EXPECT_EQ(search("A:\\NOTE.GWP", 0).front().size, 15);
    // The same name again is never a second entry: F5 onto it is refused.
    EXPECT_NE(dos::run("copyin", args, 2), 0);

    // An AppleWorks file is refused before its converter runs, saying why.
    ::unlink(tree.path("ran").c_str());
    const std::string before = file_text(image_path);
    const char* const memo[2] = {"C:\\MEMO.TXT", "A:\\MEMO.AWP"};
    char why[80] = "";
    EXPECT_NE(dos::run("copyin", memo, 2, why, sizeof why), 0);
    EXPECT_STREQ(why, "AppleWorks files need a ProDOS disk.");
    EXPECT_FALSE(tree.exists("ran"));
    EXPECT_EQ(file_text(image_path), before);

    // No directories on DOS 3.3; renames and deletes as on ProDOS.
    EXPECT_EQ(dos::mkdir("A:\\LETTERS"), -1);
    EXPECT_EQ(errno, ENOTSUP); // a disk that is written all the same
    EXPECT_EQ(dos::rename("A:\\NOTE.GWP", "A:\\LETTER.GWP"), 0);
    r = sound("renamed");
    EXPECT_TRUE(r.find("LETTER") && !r.find("NOTE"));
    EXPECT_EQ(dos::unlink("A:\\LETTER.GWP"), 0);
    r = sound("removed");
    EXPECT_FALSE(r.find("LETTER"));
    EXPECT_EQ(file_text(image_path).size(), 143360u);
}

// A DOS 3.3 volume another tool stored in ProDOS sector order reads in
// that order whatever its name says: its text file converts.
TEST_F(DosImage, ADos33VolumeInProdosOrderReadsRight) {
    const auto dos = dos33_check::volume_bytes(image_data("simple-sparse.do"));
    const auto po = dos33_check::prodos_ordered(dos);
    for (const char* name : {"dos33.po", "dos33.do"}) {
        SCOPED_TRACE(name);
        tree.write(name, std::string(po.begin(), po.end()));
        image_path = tree.path(name);
        tree.mkdir("c");
        dos::init(("A=" + image_path + ";C=" + tree.path("c")).c_str(), tree.path("c").c_str());
        converter("imgcopy", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
        const char* const args[2] = {"A:\\TXTSMA~1.GWP", "C:\\SMALL.TXT"};
        ASSERT_EQ(dos::run("imgcopy", args, 2), 0);
        EXPECT_EQ(tree.read("c/SMALL.TXT"), "HELLO, WORLD!\rGOODBYE.\r");
        EXPECT_EQ(names("A:\\*.GWP", 0),
                  (strings{"SPARSE~1.GWP", "TXTBIG~1.GWP", "TXTNOT~1.GWP", "TXTSMA~1.GWP"}));
    }
}

// A 13-sector DOS 3.2 disk (a real WOZ of one) lists and converts out as
// a DOS 3.3 disk does, and takes no change.
TEST_F(DosImage, ADos32DiskReadsAndIsWriteProtected) {
    map("dos32-smallfiles.woz.gz");
    EXPECT_EQ(names("A:\\*.GWP", 0), strings{"THETEXT.GWP"});
    converter("imgcopy", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    const char* const args[2] = {"A:\\THETEXT.GWP", "C:\\T.TXT"};
    ASSERT_EQ(dos::run("imgcopy", args, 2), 0);
    EXPECT_EQ(tree.read("c/T.TXT"), "HELLO FROM DOS 3.2\r");
    EXPECT_EQ(dos::unlink("A:\\THETEXT.GWP"), -1);
    EXPECT_EQ(errno, EROFS);
}

// A DOS kind of file would be a ProDOS binary file that no panel lists:
// such a target is refused before the converter runs, and the image stays
// as it was.
TEST_F(DosImage, ATargetNoPanelWouldListIsNotMade) {
    map("simple-dir-test.po");
    tree.write("c/note.txt", "hello\n");
    converter("copyin", "#!/bin/sh\ntouch \"" + tree.path("ran") + "\"\ncp \"$1\" \"$2\"\n");
    const std::string before = file_text(image_path);
    for (const char* target : {"A:\\LETTER.TXT", "A:\\SUBDIR1\\SALES.DBF", "A:\\PLAN.WK1"}) {
        const char* const args[2] = {"C:\\NOTE.TXT", target};
        EXPECT_NE(dos::run("copyin", args, 2), 0) << target;
    }
    EXPECT_FALSE(tree.exists("ran"));
    EXPECT_EQ(file_text(image_path), before);
    // Other names are made as before.
    const char* const args[2] = {"C:\\NOTE.TXT", "A:\\NOTE.AWP"};
    EXPECT_EQ(dos::run("copyin", args, 2), 0);
    EXPECT_EQ(names("A:\\*.AWP", 0), strings{"NOTE.AWP"});
}

// A target named after a host name no ProDOS name can be ("my-letter.txt"
// converted shows as MY-LET~1.AWP): the file made under the DOS name given
// for it is found under that name afterwards, with a ProDOS name made from
// the host name; another letter case of it is the same file.
TEST_F(DosImage, ATargetNamedAfterAHostNameIsFoundUnderItsName) {
    map("simple-dir-test.po");
    tree.write("c/note.txt", "hello\n");
    converter("copyin", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    char name[13];
    ASSERT_TRUE(dos::name_for_host("A:\\", "opf-test50.awp", name, sizeof name));
    const std::string target = std::string("A:\\") + name;
    const char* const args[2] = {"C:\\NOTE.TXT", target.c_str()};
    ASSERT_EQ(dos::run("copyin", args, 2), 0);
    dos::file_facts made{};
    ASSERT_TRUE(dos::examine(target.c_str(), made, false)) << target;
    EXPECT_EQ(made.size, 6);
    EXPECT_EQ(names("A:\\*.AWP", 0), strings{name});
    char again[13];
    ASSERT_TRUE(dos::name_for_host("A:\\", "OPF-Test50.awp", again, sizeof again));
    EXPECT_STREQ(again, name);
    // A DOS kind would be a BIN file no panel lists: no name is given for it.
    for (const char* host : {"APPLEWORKS.TEST.txt", "notes.txt"})
        EXPECT_FALSE(dos::name_for_host("A:\\", host, again, sizeof again)) << host;
    // never converted over
    tree.write("c/note.txt", "hello again\n");
    EXPECT_EQ(dos::run("copyin", args, 2), -1);
    EXPECT_TRUE(dos::examine(target.c_str(), made, false));
    EXPECT_EQ(made.size, 6);

    disk::open_result r;
    auto im = disk::open(image_path, r);
    ASSERT_TRUE(im);
    std::vector<disk::entry> es;
    bool damaged = false;
    ASSERT_TRUE(disk::list(*im, disk::root_key(*im), es, damaged));
    EXPECT_EQ(std::count_if(es.begin(), es.end(),
                            [](auto& e) { return e.name == "OPF.TEST50" && e.file_type == 0x1A; }),
              1);
    EXPECT_TRUE(prodos_check::check(*im).empty());
}

// A file converted into an image under the DOS name given for a host name
// (as the shell names targets, in lower case) lists under the host name's
// own letters, AppleWorks' flags made from them; a host name differing
// only in letter case names the file already there.
TEST_F(DosImage, AFileMadeForAHostNameListsInItsLetters) {
    map("simple-dir-test.po");
    tree.write("c/note.txt", "hello\n");
    converter("copyin", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    struct row {
        const char* host;
        const char* listed;
        const char* prodos;
        unsigned short aux;
    };
    const row rows[] = {
        {"AppleWorks Test.awp", "AppleWorks Test.AWP", "APPLEWORKS.TEST", 0xEE7B},
        {"Memo.awp", "Memo.AWP", "MEMO", 0x0070},
        {"opf-test50.adb", "opf.test50.ADB", "OPF.TEST50", 0x00EF},
    };
    for (const row& r : rows) {
        char name[13];
        ASSERT_TRUE(dos::name_for_host("A:\\", r.host, name, sizeof name)) << r.host;
        const std::string target = std::string("A:\\") + dos::strlwr(name);
        const char* const args[2] = {"C:\\NOTE.TXT", target.c_str()};
        ASSERT_EQ(dos::run("copyin", args, 2), 0) << r.host;
        EXPECT_EQ(dos_test::host_name(target.c_str()), r.listed) << r.host;
        std::string twin = r.host;
        std::transform(twin.begin(), twin.end(), twin.begin(), ::toupper);
        char again[13];
        ASSERT_TRUE(dos::name_for_host("A:\\", twin.c_str(), again, sizeof again)) << twin;
        EXPECT_STREQ(dos::strlwr(again), name) << twin;
    }
    disk::open_result opened;
    auto im = disk::open(image_path, opened);
    ASSERT_TRUE(im);
    std::vector<disk::entry> es;
    bool damaged = false;
    ASSERT_TRUE(disk::list(*im, disk::root_key(*im), es, damaged));
    for (const row& r : rows) {
        const auto e =
            std::find_if(es.begin(), es.end(), [&](auto& x) { return x.name == r.prodos; });
        ASSERT_NE(e, es.end()) << r.prodos;
        EXPECT_EQ(e->aux_type, r.aux) << r.prodos;
    }
    EXPECT_TRUE(prodos_check::check(*im).empty());
}

// Every change rewrites the image file (a new inode); the aliases stay.
TEST_F(DosImage, AliasesOutliveChangesToTheImage) {
    map("simple-dir-test.po");
    {
        disk::prodos_edit ed;
        ASSERT_EQ(ed.begin(image_path), disk::write_result::ok);
        for (const char* n : {"APPLEWORKS.ONE", "APPLEWORKS.TWO"})
            ASSERT_EQ(ed.add_file(2, {n, 0x1A, 0}, {}), disk::write_result::ok);
        ASSERT_EQ(ed.commit(), disk::write_result::ok);
    }
    EXPECT_EQ(names("A:\\*.AWP", 0), (strings{"APPLEW~1.AWP", "APPLEW~2.AWP"}));
    ASSERT_EQ(dos::unlink("A:\\APPLEW~1.AWP"), 0);
    EXPECT_EQ(names("A:\\*.AWP", 0), (strings{"APPLEW~2.AWP"}));
    ASSERT_EQ(dos::mkdir("A:\\MORE"), 0);
    EXPECT_EQ(names("A:\\*.AWP", 0), (strings{"APPLEW~2.AWP"}));
}

TEST_F(DosImage, AConverterGetsAPrivateCopyRemovedAfterTheRun) {
    map("samples-800k.po.gz");
    // Records where its source lay and that directory's mode, then copies it.
    converter("imgcopy", "#!/bin/sh\n"
                         "d=$(dirname \"$1\")\n"
                         "printf '%s %s %s\\n' \"$d\" \"$(stat -c %a \"$d\")\" "
                         "\"$(basename \"$1\")\" > \"" +
                             tree.path("record") +
                             "\"\n"
                             "cp \"$1\" \"$2\"\n"
                             "exit $(cat \"" +
                             tree.path("status") + "\")\n");
    for (const char* status : {"0", "3"}) {
        tree.write("status", status);
        const char* const args[2] = {"A:\\DOCS\\APPLEW~1.AWP", "C:\\OUT.TXT"};
        EXPECT_EQ(dos::run("imgcopy", args, 2), std::atoi(status));
        std::istringstream rec(tree.read("record"));
        std::string dir, mode, name;
        rec >> dir >> mode >> name;
        EXPECT_EQ(mode, "700");
        EXPECT_EQ(name, "APPLEW~1.AWP");
        EXPECT_FALSE(std::filesystem::exists(dir)) << dir;
        EXPECT_EQ(tree.read("c/OUT.TXT"), file_text(std::string(BIVERT_SOURCE_DIR) +
                                                    "/tests/data/appleworks/aw30test.awp"));
    }
    // A file that cannot be read out fails before anything runs.
    const char* const missing[2] = {"A:\\DOCS\\NOPE.AWP", "C:\\OUT2.TXT"};
    EXPECT_NE(dos::run("imgcopy", missing, 2), 0);
    EXPECT_FALSE(tree.exists("c/OUT2.TXT"));
}

// A stage left behind by a shell killed outright goes with the next run;
// what is not plainly such a stage of ours stays.
TEST_F(DosImage, AStageLeftByAKilledShellIsRemovedByTheNext) {
    map("samples-800k.po.gz");
    converter("imgcopy", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = "tmp/bivert-" + std::to_string(gone) + "-";
    const std::string alive = "tmp/bivert-" + std::to_string(::getppid()) + "-";
    const char* old_tmp = std::getenv("TMPDIR");
    const std::string saved = old_tmp ? old_tmp : "";
    // The next shell's start sweeps them, and so does its first stage.
    for (const bool at_start : {true, false}) {
        SCOPED_TRACE(at_start ? "start" : "run");
        std::filesystem::remove_all(tree.path("tmp"));
        std::filesystem::remove_all(tree.path("elsewhere"));
        tree.mkdir("tmp");
        for (const std::string& d : {dead + "aaaaaa", dead + "bbbbbb", alive + "cccccc"}) {
            tree.mkdir(d);
            tree.write(d + "/0.awp", "a copy");
            ::chmod(tree.path(d).c_str(), 0700);
        }
        ::chmod(tree.path(dead + "bbbbbb").c_str(), 0755); // not made by a stage
        tree.mkdir("elsewhere");
        tree.write("elsewhere/keep", "x");
        ::chmod(tree.path("elsewhere").c_str(), 0700);
        std::filesystem::create_directory_symlink(tree.path("elsewhere"),
                                                  tree.path(dead + "link00"));
        tree.mkdir("tmp/bivert-e2e-x");
        ::setenv("TMPDIR", tree.path("tmp").c_str(), 1);
        if (at_start) {
            dos::init(("A=" + image_path + ";C=" + tree.path("c")).c_str(), tree.path("c").c_str());
        } else {
            const char* const args[2] = {"A:\\DOCS\\APPLEW~1.AWP", "C:\\OUT.TXT"};
            EXPECT_EQ(dos::run("imgcopy", args, 2), 0);
        }
        if (old_tmp)
            ::setenv("TMPDIR", saved.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(tree.path("tmp")))
            left.push_back(e.path().filename());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expect = {dead.substr(4) + "bbbbbb", dead.substr(4) + "link00",
                                           alive.substr(4) + "cccccc", "bivert-e2e-x"};
        std::sort(expect.begin(), expect.end());
        EXPECT_EQ(left, expect);
        EXPECT_EQ(tree.read("elsewhere/keep"), "x");
    }
}

// A converter that does not stop within the grace time is killed outright,
// its work file still beside the target in the stage; the shell ending by
// a fatal signal or by exit() mid-run takes the stage with it all the same.
TEST_F(DosImage, AStageGoesWithAKilledConvertersWorkFileWhenTheShellEnds) {
    map("simple-dir-test.po");
    tree.mkdir("tmp");
    tree.write("c/note.txt", "hello\n");
    static std::string ready;
    ready = tree.path("ready");
    converter("stuck", "#!/bin/sh\ntrap '' TERM\n"
                       ": > \"$(dirname \"$2\")/.$(basename \"$2\").a1b2c3\"\n"
                       ": > \"" +
                           ready + "\"\nexec sleep 30\n");
    for (const int sig : {SIGTERM, 0}) {
        SCOPED_TRACE(sig ? "a signal" : "exit()");
        ::unlink(ready.c_str());
        static int ending;
        ending = sig;
        const pid_t shell = ::fork();
        ASSERT_GE(shell, 0);
        if (shell == 0) {
            ::setenv("TMPDIR", tree.path("tmp").c_str(), 1);
            // What the terminal's handler does with a fatal signal.
            ::signal(SIGTERM, [](int s) {
                dos::end_running_program();
                ::signal(s, SIG_DFL);
                ::raise(s);
            });
            // The shell ends while the converter runs, once its work file is there.
            dos::set_busy_wait([](int, int) {
                if (::access(ready.c_str(), F_OK) == 0) {
                    if (ending) ::raise(ending);
                    std::exit(0);
                }
                ::poll(nullptr, 0, 10);
                return pc::busy_result::timeout;
            });
            const char* const args[2] = {"C:\\NOTE.TXT", "A:\\NOTE.AWP"};
            dos::run("stuck", args, 2);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(shell, &status, 0), shell);
        if (sig)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(tree.exists("ready"));
        EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmp")));
    }
}

} // namespace

// An emulator that has the image open saves it while a conversion goes in:
// the change is made again on what it saved, and when it saves every time,
// the run fails and the image stays as the emulator left it.
TEST_F(DosImage, AnImageSavedByAnotherProgramMeanwhileLosesNothing) {
    map("simple-dir-test.po");
    // The emulator's save: the image with a directory of its own.
    static std::string saved;
    {
        const std::string before = file_text(image_path);
        ASSERT_EQ(dos::mkdir("A:\\EMULATED"), 0);
        saved = file_text(image_path);
        std::ofstream(image_path, std::ios::binary | std::ios::trunc) << before;
    }
    static int saves, max_saves; // set afresh each run: the hook below cannot capture
    saves = 0;
    max_saves = 1;
    testing_support::stand_in_hooks hooks;
    hooks.before = [](const std::string& path) {
        if (saves++ >= max_saves) return;
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        [[maybe_unused]] ssize_t n = ::write(fd, saved.data(), saved.size());
        ::close(fd);
    };
    tree.write("c/note.txt", "hello\n");
    converter("copyin", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    const char* const args[2] = {"C:\\NOTE.TXT", "A:\\NOTE.AWP"};
    EXPECT_EQ(dos::run("copyin", args, 2), 0);
    EXPECT_EQ(names("A:\\*.*", dos::FA_DIREC),
              (strings{"EMULATED", "FILES_~1.WIT", "NOTE.AWP", "PRODOS~1.1", "SUBDIR1"}));

    saves = 0;
    max_saves = 1000;
    const char* const again[2] = {"C:\\NOTE.TXT", "A:\\OTHER.AWP"};
    EXPECT_NE(dos::run("copyin", again, 2), 0);
    hooks.before = nullptr;
    EXPECT_EQ(file_text(image_path), saved);
    EXPECT_EQ(saves, 2); // the change and its one retry
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(tree.root()))
        left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (strings{"bin", "c", "simple-dir-test.po"}));
}

// Two shells converting into one image at the same moment: both files go in.
TEST_F(DosImage, TwoShellsConvertingIntoOneImageAtOnceBothGetTheirFileIn) {
    map("simple-dir-test.po");
    tree.write("c/one.txt", std::string(5000, 'a'));
    tree.write("c/two.txt", std::string(7000, 'b'));
    converter("copyin", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    for (int round = 0; round < 3; ++round) {
        const std::string a = "A:\\ONE" + std::to_string(round) + ".AWP";
        const std::string b = "A:\\TWO" + std::to_string(round) + ".AWP";
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> shells;
        for (const std::string* target : {&a, &b}) {
            const pid_t p = ::fork();
            if (p == 0) {
                ::close(go[1]);
                char c;
                [[maybe_unused]] ssize_t n = ::read(go[0], &c, 1);
                const char* const args[2] = {target == &a ? "C:\\ONE.TXT" : "C:\\TWO.TXT",
                                             target->c_str()};
                ::_exit(dos::run("copyin", args, 2) == 0 ? 0 : 1);
            }
            shells.push_back(p);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (pid_t p : shells) {
            int status = 0;
            ::waitpid(p, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(search(a.c_str(), 0).size(), 1u) << a;
        EXPECT_EQ(search(b.c_str(), 0).size(), 1u) << b;
    }
    disk::open_result r;
    auto im = disk::open(image_path, r);
    ASSERT_TRUE(im);
    EXPECT_TRUE(prodos_check::check(*im).empty());
}

// The lower-case flags a conversion and a rename give an AppleWorks file
// in an image are the ones AppleWorks reads (the first character's flag is
// bit 7 of the aux type's first byte), and the file lists in those letters.
// A rename that changes only the letter case keeps the DOS name.
TEST_F(DosImage, ConversionsAndRenamesGiveTheLowerCaseFlagsAppleWorksReads) {
    map("simple-dir-test.po");
    tree.write("c/memo.txt", "memo\n");
    converter("copyin", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    auto aux_of = [&](const std::string& name) {
        disk::open_result r;
        auto im = disk::open(image_path, r);
        std::vector<disk::entry> es;
        bool damaged = false;
        EXPECT_TRUE(im && disk::list(*im, 2, es, damaged));
        for (const disk::entry& e : es)
            if (e.name == name) return static_cast<int>(e.aux_type);
        return -1;
    };
    const char* const args[2] = {"C:\\MEMO.TXT", "A:\\memo.awp"};
    ASSERT_EQ(dos::run("copyin", args, 2), 0);
    EXPECT_EQ(aux_of("MEMO"), 0x00F0);
    EXPECT_EQ(dos_test::host_name("A:\\MEMO.AWP"), "memo.AWP");
    ASSERT_EQ(dos::rename("A:\\MEMO.AWP", "A:\\Memo.awp"), 0);
    EXPECT_EQ(aux_of("MEMO"), 0x0070);
    EXPECT_EQ(names("A:\\*.AWP", 0), strings{"MEMO.AWP"});
    EXPECT_EQ(dos_test::host_name("A:\\MEMO.AWP"), "Memo.AWP");
    ASSERT_EQ(dos::rename("A:\\MEMO.AWP", "A:\\LETTER.AWP"), 0);
    EXPECT_EQ(aux_of("LETTER"), 0x0000);
    EXPECT_EQ(dos_test::host_name("A:\\LETTER.AWP"), "LETTER.AWP");
    // Named again as it was, it takes that name's letters and DOS name back.
    ASSERT_EQ(dos::rename("A:\\LETTER.AWP", "A:\\MEMO.AWP"), 0);
    EXPECT_EQ(names("A:\\*.AWP", 0), strings{"MEMO.AWP"});
    EXPECT_EQ(aux_of("MEMO"), 0x0070);
}

// An entry of an image that an emulator replaced (removed and made again
// under the same name) after a panel showed it is not deleted through the
// panel's name; shown again, it is.
TEST_F(DosImage, AReplacedEntryIsNotActedOnThroughAStaleName) {
    map("simple-dir-test.po");
    tree.write("c/note.txt", "hello\n");
    converter("copyin", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
    const char* const args[2] = {"C:\\NOTE.TXT", "A:\\REPORT.AWP"};
    ASSERT_EQ(dos::run("copyin", args, 2), 0);
    ASSERT_EQ(names("A:\\*.AWP", 0), strings{"REPORT.AWP"});
    {
        disk::prodos_edit ed; // the emulator's save
        ASSERT_EQ(ed.begin(image_path), disk::write_result::ok);
        ASSERT_EQ(ed.remove(2, "REPORT"), disk::write_result::ok);
        const std::vector<unsigned char> other(700, 'x');
        ASSERT_EQ(ed.add_file(2, {"REPORT", 0x1A, 0}, other), disk::write_result::ok);
        ASSERT_EQ(ed.commit(), disk::write_result::ok);
    }
    errno = 0;
    EXPECT_NE(dos::unlink("A:\\REPORT.AWP"), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_NE(dos::rename("A:\\REPORT.AWP", "A:\\OTHER.AWP"), 0);
    ASSERT_EQ(search("A:\\REPORT.AWP", 0).size(), 1u); // shown again
    EXPECT_EQ(search("A:\\REPORT.AWP", 0).front().size, 700);
    EXPECT_EQ(dos::unlink("A:\\REPORT.AWP"), 0);
    EXPECT_TRUE(names("A:\\*.AWP", 0).empty());
}
