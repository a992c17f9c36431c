// SPDX-License-Identifier: MIT
// Directory search: attributes, "." and "..", the ffblk fields, plain
// names, and how soon a change to a directory is seen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "dos_test_util.h"

namespace {

using dos_test::names;
using dos_test::search;
using strings = std::vector<std::string>;

class DosFind : public dos_test::drive_c {
  protected:
    void set_mtime(const std::string& rel, std::time_t t) {
        const timespec times[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, host(rel).c_str(), times, 0), 0);
    }
};

TEST_F(DosFind, AttributesSelectWhatIsReturned) {
    tree.mkdir("SUB");
    tree.mkdir(".cache");
    tree.write("letter.awp", "abc");
    tree.write("ro.awp", "");
    tree.write(".secret.awp", "");
    tree.write("noext", "");
    ASSERT_EQ(::chmod(host("ro.awp").c_str(), 0444), 0);

    EXPECT_EQ(names("*.*", 0), (strings{"LETTER.AWP", "NOEXT", "RO.AWP"}));
    EXPECT_EQ(names("*.AWP", 0), (strings{"LETTER.AWP", "RO.AWP"}));
    EXPECT_EQ(names("*.", 0), (strings{"NOEXT"}));
    EXPECT_EQ(names("*.*", dos::FA_DIREC), (strings{"LETTER.AWP", "NOEXT", "RO.AWP", "SUB"}));
    EXPECT_EQ(names("*.awp", dos::FA_HIDDEN), (strings{"LETTER.AWP", "RO.AWP", "SECRET~1.AWP"}));
    EXPECT_EQ(names("*.*", dos::FA_DIREC | dos::FA_HIDDEN),
              (strings{"CACHE~1", "LETTER.AWP", "NOEXT", "RO.AWP", "SECRET~1.AWP", "SUB"}));

    for (const dos_test::found& f : search("*.*", dos::FA_DIREC | dos::FA_HIDDEN)) {
        EXPECT_EQ((f.attrib & dos::FA_DIREC) != 0, f.name == "SUB" || f.name == "CACHE~1")
            << f.name;
        EXPECT_EQ((f.attrib & dos::FA_HIDDEN) != 0, f.name == "CACHE~1" || f.name == "SECRET~1.AWP")
            << f.name;
        if (::geteuid() != 0) {
            EXPECT_EQ((f.attrib & dos::FA_RDONLY) != 0, f.name == "RO.AWP") << f.name;
        }
        if (f.name == "LETTER.AWP") {
            EXPECT_EQ(f.size, 3);
        }
    }
}

TEST_F(DosFind, DotEntriesOnlyInSubdirectories) {
    tree.mkdir("SUB/INNER");
    EXPECT_EQ(names("*.*", dos::FA_DIREC), (strings{"SUB"}));
    ASSERT_EQ(dos::chdir("SUB"), 0);
    const auto all = search("*.*", dos::FA_DIREC);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, ".");
    EXPECT_EQ(all[1].name, "..");
    EXPECT_EQ(all[2].name, "INNER");
    EXPECT_EQ(all[1].attrib, dos::FA_DIREC);
    EXPECT_EQ(names("*.*", 0), strings{}); // directories only when asked
    EXPECT_EQ(names("*.AWP", dos::FA_DIREC), strings{});
    EXPECT_EQ(names("..", dos::FA_DIREC), strings{".."});
    EXPECT_EQ(names("C:\\SUB\\*.*", dos::FA_DIREC), (strings{".", "..", "INNER"}));
}

TEST_F(DosFind, DatesSizesAndNames) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    tree.write("old.awp", "");
    tree.write("A Long Name.txt", "12345");
    tree.write("big.dbf", "");
    set_mtime("old.awp", 667818311);                              // 1991-03-01 09:05:11 UTC
    set_mtime("A Long Name.txt", 315532800 - 86400);              // 1979-12-31
    ASSERT_EQ(::truncate(host("big.dbf").c_str(), 3LL << 30), 0); // sparse, 3 GB

    for (const dos_test::found& f : search("*.*", 0)) {
        if (f.name == "OLD.AWP") {
            EXPECT_EQ(f.date, 11 << 9 | 3 << 5 | 1);
            EXPECT_EQ(f.time, 9 << 11 | 5 << 5 | 5);
        } else if (f.name == "ALONGN~1.TXT") {
            EXPECT_EQ(f.date, 1 << 5 | 1);
            EXPECT_EQ(f.time, 0);
            EXPECT_EQ(f.size, 5);
        } else {
            EXPECT_EQ(f.name, "BIG.DBF");
            EXPECT_EQ(f.size, 0x7FFFFFFFL);
        }
    }
    // A plain name finds its entry by either name, in any case.
    EXPECT_EQ(names("a long name.TXT", 0), strings{"ALONGN~1.TXT"});
    EXPECT_EQ(names("alongn~1.txt", 0), strings{"ALONGN~1.TXT"});
    EXPECT_EQ(names("nothere.txt", 0), strings{});
}

TEST_F(DosFind, ChangesAreSeenByTheNextSearch) {
    tree.mkdir("work");
    tree.write("work/a.txt", "1");
    ASSERT_EQ(dos::chdir("WORK"), 0);
    EXPECT_EQ(names("*.TXT", 0), strings{"A.TXT"});

    // A file made on the host (the directory's mtime moves on).
    set_mtime("work", 1000000000);
    tree.write("work/b.txt", "");
    EXPECT_EQ(names("*.TXT", 0), (strings{"A.TXT", "B.TXT"}));

    // Through these services, seen at once.
    ASSERT_EQ(dos::mkdir("NEWDIR"), 0);
    EXPECT_EQ(names("*.*", dos::FA_DIREC), (strings{".", "..", "A.TXT", "B.TXT", "NEWDIR"}));
    std::FILE* f = dos::fopen("C.TXT", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(names("*.TXT", 0), (strings{"A.TXT", "B.TXT", "C.TXT"}));

    // A file rewritten in place leaves its directory's mtime alone; the
    // next read of the directory (it starts with a change of directory)
    // shows its new size.
    tree.write("work/a.txt", "longer now");
    ASSERT_EQ(dos::chdir("."), 0);
    for (const dos_test::found& e : search("A.TXT", 0))
        EXPECT_EQ(e.size, 10);
}

TEST_F(DosFind, NamesOnlyThenTheDetailsOfTheResultsKept) {
    tree.mkdir("sub");
    tree.write("sub/keep.awp", "12345");
    tree.write("sub/gone.awp", "1");
    tree.write("sub/.hidden.awp", "1");
    tree.mkdir("sub/inner");
    set_mtime("sub", 1000000000);
    ASSERT_EQ(dos::chdir("SUB"), 0);
    ASSERT_EQ(names("*.*", dos::FA_DIREC).size(), 5u); // the listing is read

    // Names and kinds come without a look at the files; the details of a
    // result are read when asked for, as the host has them then. (The
    // directory's mtime is put back, so the kept listing still holds the
    // gone file's name.)
    ASSERT_EQ(::unlink(host("sub/gone.awp").c_str()), 0);
    set_mtime("sub", 1000000000);
    tree.write("sub/keep.awp", "longer now");
    std::vector<std::string> got, detailed;
    dos::ffblk b{};
    for (int r = dos::findfirst("*.*", &b, dos::FA_DIREC | dos::Find_names_only); r == 0;
         r = dos::findnext(&b)) {
        got.emplace_back(b.ff_name);
        const bool dir = (b.ff_attrib & dos::FA_DIREC) != 0;
        if (b.ff_name[0] != '.') {
            EXPECT_EQ(b.ff_fsize, 0);
            EXPECT_EQ(b.ff_fdate, 0);
        }
        if (dos::finddetails(&b) != 0) continue;
        detailed.emplace_back(b.ff_name);
        EXPECT_EQ((b.ff_attrib & dos::FA_DIREC) != 0, dir);
        if (std::string(b.ff_name) == "KEEP.AWP") {
            EXPECT_EQ(b.ff_fsize, 10);
        }
    }
    std::sort(got.begin(), got.end());
    std::sort(detailed.begin(), detailed.end());
    EXPECT_EQ(got, (strings{".", "..", "GONE.AWP", "INNER", "KEEP.AWP"}));
    EXPECT_EQ(detailed, (strings{".", "..", "INNER", "KEEP.AWP"})); // a gone file fails
    // Directories alone, when asked for; the flag means nothing without FA_DIREC.
    std::vector<std::string> dirs;
    for (int r = dos::findfirst("*.*", &b, dos::FA_DIREC | dos::Find_directories_only); r == 0;
         r = dos::findnext(&b))
        dirs.emplace_back(b.ff_name);
    EXPECT_EQ(dirs, (strings{".", "..", "INNER"}));
    EXPECT_EQ(names("*.AWP", dos::Find_directories_only), strings{"KEEP.AWP"});
    // A whole search leaves the gone file out.
    EXPECT_EQ(names("*.AWP", 0), strings{"KEEP.AWP"});
    EXPECT_EQ(dos::finddetails(&b), -1); // the search is over
}

TEST_F(DosFind, LongestNamesAndBytesThatAreNoUtf8) {
    // 255 bytes (the most a host name holds), and lone continuation bytes,
    // an overlong form and 0xFF: each gets an alias and its details.
    const std::string longest = std::string(251, 'x') + ".awp";
    const std::string bad = "\x80 \xc0\xaf\xff.awp";
    tree.write(longest, "1");
    tree.write(bad, "12");
    std::vector<std::string> got;
    dos::ffblk b{};
    for (int r = dos::findfirst("*.AWP", &b, dos::Find_names_only); r == 0; r = dos::findnext(&b)) {
        ASSERT_EQ(dos::finddetails(&b), 0) << b.ff_name;
        got.push_back(std::string(b.ff_name) + " " + std::to_string(b.ff_fsize));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (strings{"XXXXXX~1.AWP 1", "___~1.AWP 2"}));
    EXPECT_EQ(names("xxxxxx~1.awp", 0), strings{"XXXXXX~1.AWP"});
}

TEST_F(DosFind, AbandonedSearchesDoNotDisturbOthers) {
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        tree.write(n, "");
    dos::ffblk outer{};
    ASSERT_EQ(dos::findfirst("*.TXT", &outer, 0), 0);
    int count = 1;
    for (int i = 0; i < 100; ++i) { // many searches started and dropped meanwhile
        dos::ffblk other{};
        ASSERT_EQ(dos::findfirst("*.*", &other, 0), 0);
    }
    // The outer search lost its place to the others: it ends, never mixes results.
    while (dos::findnext(&outer) == 0) {
        EXPECT_NE(std::string(outer.ff_name).find(".TXT"), std::string::npos);
        ++count;
    }
    EXPECT_LE(count, 3);
    dos::ffblk fresh{};
    fresh.ff_handle = -1;
    EXPECT_EQ(dos::findnext(&fresh), -1);
}

} // namespace
