// SPDX-License-Identifier: MIT
// Reading a panel from a real directory tree: what is listed and in which
// order and case, falling back to the root, and a directory with more
// entries than a panel holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "panels/panels.h"
#include "support/shell_fixture.h"

using testing_support::temp_tree;

namespace {

// What the stand-in for the critical-error dialog saw (reset for each case).
int fault_calls = 0;
int fault_drive = -2;

class PanelScan : public ::testing::Test {
  protected:
    temp_tree tree;

    void SetUp() override {
        testing_support::fresh_shell();
        fault_calls = 0;
        fault_drive = -2;
        Map("C=" + tree.root());
    }
    void Map(const std::string& drives) {
        dos::init(drives.c_str(), tree.root().c_str());
        for (int p = 0; p < 2; ++p) {
            Panels.drive[p] = 2;
            Point(p, "C:\\");
        }
        Panels.error_drive = 0;
    }
    static void Point(int pane, const char* path) {
        std::strcpy(Panels.path[pane], path);
        std::strcpy(Panels.path_line[pane], path);
    }
    // "name.ext" of every entry, as listed.
    static std::vector<std::string> Listed(int pane) {
        std::vector<std::string> out;
        for (int k = 0; k < Panels.file_count[pane]; ++k) {
            std::string e = Panels.files[pane][k].name;
            if (std::strcmp(Panels.files[pane][k].ext, "   ") != 0)
                e += std::string(".") + Panels.files[pane][k].ext;
            out.push_back(e);
        }
        return out;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(PanelScan, RootListsKnownFilesByGroupAndDirectoriesFirst) {
    tree.mkdir("OLD.DIR");
    tree.mkdir("work");
    tree.mkdir(".git"); // hidden
    tree.write("LETTER.AWP", "x");
    tree.write("budget.asp", "xy");
    tree.write("notes.gwp", "");
    tree.write("addr.adb", "");
    tree.write("zoo.adb", "");
    tree.write(".secret.awp", ""); // hidden
    tree.write("report.doc", "");  // not an Apple ][ format
    tree.write("README", "");      // no extension
    tree.write("memo.txt", "");    // a DOS-side file
    GetFiles(0);

    EXPECT_EQ(Listed(0), (Names{"OLD.DIR", "WORK", "addr.adb", "zoo.adb", "budget.asp",
                                "letter.awp", "notes.gwp"}));
    EXPECT_EQ(Panels.dir_count[0], 2);
    EXPECT_EQ(Panels.files[0][0].size, -1);
    EXPECT_EQ(Panels.files[0][4].size, 2);
    EXPECT_EQ(Panels.error_drive, -1);
    EXPECT_STREQ(Panels.path[0], "C:\\");
    EXPECT_FALSE(Panels.overflowed[0]);
    char cwd[Path_len];
    ASSERT_NE(dos::getcwd(cwd, Path_len), nullptr);
    EXPECT_STREQ(cwd, "C:\\");

    GetFiles(1);
    EXPECT_EQ(Listed(1), (Names{"OLD.DIR", "WORK", "memo.txt"}));
}

TEST_F(PanelScan, SubdirectoryStartsWithItsDirectoriesAndParent) {
    tree.mkdir("DATA/$WORK");
    tree.mkdir("DATA/-OLD");
    tree.mkdir("DATA/ARCHIVE");
    tree.write("DATA/b.wp", "");
    tree.write("DATA/a.wp", "");
    tree.write("DATA/a.dbf", "");
    Point(1, "C:\\DATA");
    Panels.selected[1] = 2;
    Panels.selected_bytes[1] = 99;
    Panels.top_entry[1] = 4;
    Panels.cursor_row[1] = 3;
    GetFiles(1);

    EXPECT_EQ(Listed(1), (Names{"$WORK", "-OLD", "..", "ARCHIVE", "a.dbf", "a.wp", "b.wp"}));
    EXPECT_EQ(Panels.files[1][2].size, -2);
    EXPECT_EQ(Panels.dir_count[1], 4);
    EXPECT_EQ(Panels.selected[1], 0);
    EXPECT_EQ(Panels.selected_bytes[1], 0);
    EXPECT_EQ(Panels.top_entry[1], 0);
    EXPECT_EQ(Panels.cursor_row[1], 0);
    EXPECT_STREQ(Panels.path[1], "C:\\DATA");
    char cwd[Path_len];
    ASSERT_NE(dos::getcwd(cwd, Path_len), nullptr);
    EXPECT_STREQ(cwd, "C:\\DATA");
}

TEST_F(PanelScan, AStoredPathThatCannotBeEnteredFallsBackToTheRoot) {
    tree.write("memo.txt", "");
    Point(1, "C:\\GONE\\AWAY");
    GetFiles(1);
    EXPECT_STREQ(Panels.path[1], "C:\\");
    EXPECT_STREQ(Panels.path_line[1], "C:\\");
    EXPECT_EQ(Listed(1), (Names{"memo.txt"}));
}

TEST_F(PanelScan, AStoredPathOfAnotherDriveIsNotTakenForThisOne) {
    tree.mkdir("c/SUB");
    tree.mkdir("d");
    tree.write("d/memo.txt", "");
    Map("C=" + tree.path("c") + ";D=" + tree.path("d"));
    Panels.drive[1] = 3;
    Point(1, "C:\\SUB"); // exists, but on C:
    GetFiles(1);
    EXPECT_STREQ(Panels.path[1], "D:\\");
    EXPECT_EQ(Listed(1), (Names{"memo.txt"}));
}

TEST_F(PanelScan, AnUnmappedDriveFallsBackToTheCurrentOne) {
    tree.write("memo.txt", "");
    Panels.drive[1] = 16; // Q: maps to nothing
    Point(1, "Q:\\");
    GetFiles(1);
    EXPECT_EQ(Panels.drive[1], 2);
    EXPECT_STREQ(Panels.path[1], "C:\\");
    EXPECT_EQ(Listed(1), (Names{"memo.txt"}));
    EXPECT_EQ(Panels.error_drive, -1);
}

TEST_F(PanelScan, EmptyRootGivesAnEmptyList) {
    tree.write("report.doc", "");
    GetFiles(1);
    EXPECT_EQ(Panels.file_count[1], 0);
    EXPECT_EQ(Panels.dir_count[1], 0);
}

TEST_F(PanelScan, MoreEntriesThanAPanelHoldsKeepsTheFirstAndSaysSo) {
    tree.mkdir("MANY");
    for (int k = 119; k >= 0; --k) {
        char name[16];
        std::snprintf(name, sizeof name, "MANY/f%03d.txt", k);
        tree.write(name, "");
    }
    tree.write("MANY/a.dbf", ""); // an earlier group: always kept
    Point(1, "C:\\MANY");
    pc::test::key(13); // closes the notice
    GetFiles(1);

    EXPECT_TRUE(Panels.overflowed[1]);
    EXPECT_EQ(pc::test::pending(), 0u);
    ASSERT_EQ(Panels.file_count[1], Max_files);
    EXPECT_STREQ(Panels.files[1][0].name, "..");
    EXPECT_STREQ(Panels.files[1][1].name, "a");
    EXPECT_STREQ(Panels.files[1][2].name, "f000");
    EXPECT_STREQ(Panels.files[1][Max_files - 1].name, "f109");
    for (int k = 3; k < Max_files; ++k)
        EXPECT_LT(std::strcmp(Panels.files[1][k - 1].name, Panels.files[1][k].name), 0) << k;

    // Reading the same directory again (after a conversion into it, say)
    // does not ask again.
    tree.write("MANY/zz.dbf", "");
    GetFiles(1);
    EXPECT_TRUE(Panels.overflowed[1]);

    // A directory that fits again clears the mark.
    Point(1, "C:\\");
    testing_support::fresh_console();
    GetFiles(1);
    EXPECT_FALSE(Panels.overflowed[1]);

    // Back in the big one, the notice comes again and names the reason.
    Point(1, "C:\\MANY");
    EXPECT_THROW(GetFiles(1), pc::test::script_exhausted);
    EXPECT_TRUE(testing_support::on_screen("112"));
}

// A full list keeps what PutToList alone would keep, entry by entry, in
// directories whose names do and do not hold characters that sort before
// the dot (where the list's order is not that of whole names).
TEST_F(PanelScan, AFullListKeepsWhatPutToListWould) {
    for (const char* alphabet : {"ab0z", "ab-!z"}) {
        SCOPED_TRACE(alphabet);
        const std::string dir = std::string("D") + (alphabet[2] == '-' ? "LOW" : "PLAIN");
        tree.mkdir(dir);
        std::srand(112);
        const std::size_t letters = std::strlen(alphabet);
        for (int k = 0; k < 500; ++k) {
            std::string name;
            for (int n = 2 + std::rand() % 5; n > 0; --n)
                name += alphabet[static_cast<std::size_t>(std::rand()) % letters];
            tree.write(dir + "/" + name + (k % 5 ? ".txt" : ".dbf"), "");
        }
        Point(1, ("C:\\" + dir).c_str());
        pc::test::key(13); // closes the notice
        GetFiles(1);
        ASSERT_EQ(Panels.file_count[1], Max_files);

        // Every entry through PutToList, in the order the searches give them.
        static file_info expect[Max_files];
        int count = 0;
        dos::ffblk found;
        for (int r = dos::findfirst("*.*", &found, dos::FA_DIREC); r == 0;
             r = dos::findnext(&found))
            if (found.ff_attrib & dos::FA_DIREC) PutToList(&found, expect, 0, &count);
        for (int g = 0; Right_ext[g]; ++g) {
            const int group = count;
            const std::string pattern = std::string("*.") + Right_ext[g];
            for (int r = dos::findfirst(pattern.c_str(), &found, 0); r == 0;
                 r = dos::findnext(&found))
                PutToList(&found, expect, group, &count);
        }
        ASSERT_EQ(count, Max_files);
        for (int k = 0; k < Max_files; ++k) {
            dos::strlwr(expect[k].name);
            dos::strlwr(expect[k].ext);
            EXPECT_STREQ(Panels.files[1][k].name, expect[k].name) << k;
            EXPECT_STREQ(Panels.files[1][k].ext, expect[k].ext) << k;
        }
    }
}

namespace {

// Stands in for the critical-error dialog: the user answers C.
int AnswerDriveC() {
    ++fault_calls;
    fault_drive = Panels.error_drive;
    if (Panels.error_drive != -1) Panels.error_drive = 2;
    return -1;
}

} // namespace

TEST_F(PanelScan, ADriveThatIsNotReadyIsReplacedByTheOneTheUserNames) {
    tree.write("memo.txt", "");
    Map("A=" + tree.path("no-diskette") + ";C=" + tree.root());
    dos::set_critical_error_handler(AnswerDriveC);
    Panels.drive[1] = 0;
    Point(1, "A:\\");
    GetFiles(1);
    dos::set_critical_error_handler(nullptr);

    EXPECT_EQ(fault_calls, 1);
    EXPECT_EQ(fault_drive, 0); // the dialog named A:
    EXPECT_EQ(Panels.drive[1], 2);
    EXPECT_EQ(Panels.error_drive, -1);
    EXPECT_STREQ(Panels.path[1], "C:\\");
    EXPECT_EQ(Listed(1), (Names{"memo.txt"}));
}
