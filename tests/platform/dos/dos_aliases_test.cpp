// SPDX-License-Identifier: MIT
// Aliases through the DOS services: a name a search showed reaches the
// file it showed or fails, never another file, however the directory
// changes in between.
#include <cerrno>
#include <filesystem>
#include <string>

#include "dos_test_util.h"

namespace {

using dos_test::names;
using strings = std::vector<std::string>;

class DosAliases : public dos_test::drive_c {
  protected:
    // Three long names, shown as MYLETT~1 (one), ~2 (three) and ~3 (two).
    void ThreeLetters() {
        for (const char* n : {"myletter-one.awp", "myletter-three.awp", "myletter-two.awp"})
            tree.write(n, n);
        ASSERT_EQ(names("*.AWP", 0), (strings{"MYLETT~1.AWP", "MYLETT~2.AWP", "MYLETT~3.AWP"}));
    }
    strings host_names() {
        strings out;
        for (const auto& e : std::filesystem::directory_iterator(tree.root()))
            out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(DosAliases, DeletingShownNamesOneAfterAnotherDeletesThoseFiles) {
    ThreeLetters();
    EXPECT_EQ(dos::unlink("MYLETT~1.AWP"), 0);
    EXPECT_EQ(dos::unlink("mylett~2.awp"), 0);
    EXPECT_EQ(host_names(), (strings{"myletter-two.awp"}));
    EXPECT_EQ(names("*.AWP", 0), (strings{"MYLETT~3.AWP"}));
}

TEST_F(DosAliases, RenamingShownNamesOneAfterAnotherRenamesThoseFiles) {
    ThreeLetters();
    EXPECT_EQ(dos::rename("MYLETT~1.AWP", "FIRST.AWP"), 0);
    EXPECT_EQ(dos::rename("MYLETT~2.AWP", "SECOND.AWP"), 0);
    EXPECT_EQ(tree.read("FIRST.AWP"), "myletter-one.awp");
    EXPECT_EQ(tree.read("SECOND.AWP"), "myletter-three.awp");
    EXPECT_EQ(tree.read("myletter-two.awp"), "myletter-two.awp");
}

// Another program changes the directory while a panel shows it.
TEST_F(DosAliases, AGoneOrReplacedFileFailsAndNothingElseIsTouched) {
    struct row {
        const char* what;
        void (*change)(const std::string& root);
        strings left; // the host names afterwards
    };
    const row rows[] = {
        {"removed",
         [](const std::string& root) { std::filesystem::remove(root + "/myletter-one.awp"); },
         {"myletter-three.awp", "myletter-two.awp"}},
        {"another file renamed onto it",
         [](const std::string& root) {
             std::filesystem::rename(root + "/myletter-two.awp", root + "/myletter-one.awp");
         },
         {"myletter-one.awp", "myletter-three.awp"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const auto& e : std::filesystem::directory_iterator(tree.root()))
            std::filesystem::remove(e.path());
        ThreeLetters();
        r.change(tree.root());
        errno = 0;
        EXPECT_NE(dos::unlink("MYLETT~1.AWP"), 0);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_NE(dos::rename("MYLETT~1.AWP", "OTHER.AWP"), 0);
        dos::file_facts facts;
        EXPECT_FALSE(dos::examine("MYLETT~1.AWP", facts));
        EXPECT_EQ(host_names(), r.left);
    }
    // Shown again, the name stands for what is there now.
    (void)names("*.AWP", 0);
    dos::file_facts facts;
    ASSERT_TRUE(dos::examine("MYLETT~1.AWP", facts));
    EXPECT_STREQ(facts.host_name, "myletter-one.awp");
    EXPECT_EQ(dos::unlink("MYLETT~1.AWP"), 0);
    EXPECT_EQ(host_names(), (strings{"myletter-three.awp"}));
}

// A plain 8.3 name is held to the file it showed as well: one another
// program put in its place is not deleted or renamed through it; one
// rewritten in place is still that file.
TEST_F(DosAliases, APlainNameWhoseFileWasReplacedIsNotActedOn) {
    tree.write("REPORT.AWP", "old");
    tree.write("MEMO.AWP", "memo");
    ASSERT_EQ(names("*.AWP", 0), (strings{"MEMO.AWP", "REPORT.AWP"}));
    tree.write("new", "new");
    std::filesystem::rename(tree.path("new"), tree.path("REPORT.AWP"));
    tree.write("MEMO.AWP", "rewritten");
    errno = 0;
    EXPECT_NE(dos::unlink("report.awp"), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_NE(dos::rename("REPORT.AWP", "OTHER.AWP"), 0);
    EXPECT_EQ(tree.read("REPORT.AWP"), "new");
    EXPECT_EQ(dos::unlink("MEMO.AWP"), 0);
    // Shown again, the name stands for what is there now.
    (void)names("*.AWP", 0);
    EXPECT_EQ(dos::unlink("REPORT.AWP"), 0);
    EXPECT_EQ(host_names(), strings{});

    // A file this program saves is replaced too, and still its name's.
    tree.write("BIVT.INI", "old");
    ASSERT_EQ(names("*.INI", 0), strings{"BIVT.INI"});
    std::FILE* f = dos::fopen("BIVT.INI", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(dos::unlink("BIVT.INI"), 0);
}

// A plain name whose file has gone does not reach the file's case twin.
TEST_F(DosAliases, APlainNameNeverFallsThroughToACaseTwin) {
    tree.write("LETTER.AWP", "upper");
    tree.write("Letter.awp", "mixed");
    ASSERT_EQ(names("*.AWP", 0), (strings{"LETTER.AWP", "LETTER~1.AWP"}));
    std::filesystem::remove(tree.path("LETTER.AWP"));
    EXPECT_NE(dos::unlink("letter.awp"), 0);
    EXPECT_NE(dos::unlink("Letter.awp"), 0); // an 8.3 name is a DOS name, not a host name
    EXPECT_EQ(host_names(), (strings{"Letter.awp"}));
    EXPECT_EQ(names("*.AWP", 0), (strings{"LETTER~1.AWP"}));
    // A file made under the gone name gets that name's host name back.
    std::FILE* f = dos::fopen("letter.awp", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(host_names(), (strings{"LETTER.AWP", "Letter.awp"}));
    EXPECT_EQ(tree.read("Letter.awp"), "mixed");
}

TEST_F(DosAliases, ANameForANewHostNameIsTheOneTheFileIsShownBy) {
    tree.mkdir("dos");
    tree.write("dos/myletter-yyy.txt", "keep me");
    ASSERT_EQ(names("DOS\\*.TXT", 0), (strings{"MYLETT~1.TXT"}));
    char name[13];
    ASSERT_TRUE(dos::name_for_host("C:\\DOS", "myletter-xxx.txt", name, sizeof name));
    EXPECT_STREQ(name, "MYLETT~2.TXT");
    ASSERT_TRUE(dos::name_for_host("C:\\DOS", "myletter-yyy.txt", name, sizeof name));
    EXPECT_STREQ(name, "MYLETT~1.TXT");
    for (const char* bad : {"", ".", "..", "a/b"})
        EXPECT_FALSE(dos::name_for_host("C:\\DOS", bad, name, sizeof name)) << bad;
    EXPECT_FALSE(dos::name_for_host("C:\\DOS", std::string(256, 'a').c_str(), name, sizeof name));

    // Made through that name, the file has the host name.
    std::FILE* f = dos::fopen("C:\\DOS\\MYLETT~2.TXT", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(tree.read("dos/myletter-xxx.txt"), "new");
    EXPECT_EQ(tree.read("dos/myletter-yyy.txt"), "keep me");
    EXPECT_EQ(names("DOS\\*.TXT", 0), (strings{"MYLETT~1.TXT", "MYLETT~2.TXT"}));
}

TEST_F(DosAliases, AChangeOfLetterCaseKeepsTheName) {
    tree.write("letter.awp", "x");
    tree.write("my letter.awp", "y");
    ASSERT_EQ(names("*.AWP", 0), (strings{"LETTER.AWP", "MYLETT~1.AWP"}));
    ASSERT_EQ(dos::rename("letter.awp", "Letter.AWP"), 0);
    EXPECT_EQ(host_names(), (strings{"Letter.AWP", "my letter.awp"}));
    EXPECT_EQ(names("*.AWP", 0), (strings{"LETTER.AWP", "MYLETT~1.AWP"}));
}

} // namespace
