// SPDX-License-Identifier: MIT
// Rename, make directory and delete on a temporary tree mapped as drive C:,
// with the left (Apple ][) panel active.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "app/app.h"
#include "disks/write.h"
#include "support/panel_picks.h"
#include "support/shell_fixture.h"
#include "support/test_files.h"

namespace {

using testing_support::on_screen;
using testing_support::temp_tree;

class Commands : public ::testing::Test {
  protected:
    temp_tree tree;

    void SetUp() override {
        testing_support::fresh_shell();
        tree.write("a.awp", "A");
        tree.write("b.awp", "B");
        tree.write("letter.awp", "LETTER");
        tree.mkdir("AW");
        tree.write("AW/inside.awp", "I");
        tree.mkdir("EMPTY.DIR");
        dos::init(("C=" + tree.root()).c_str(), tree.root().c_str());
        Panels.error_drive = -1;
        for (int pane : {1, 0}) {
            Panels.drive[pane] = 2;
            std::strcpy(Panels.path[pane], "C:\\");
            std::strcpy(Panels.path_line[pane], "C:\\");
            UpdatePane(pane);
        }
        Panels.active = 0;
        pc::window(1, 2, 40, 23);
    }
    // Puts the cursor on the named entry (kind 1 a file, 0 a directory).
    static void On(int kind, const char* name) { testing_support::cursor_to(0, kind, name); }
    static void Select(const char* name) { testing_support::select_file(0, name); }
    static int Current() { return testing_support::current_index(0); }
    // The host names in the tree's root.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tree.root()))
            names.insert(e.path().filename().string());
        return names;
    }
};

// --- rename -----------------------------------------------------------------

TEST_F(Commands, RenameWindowOffersTheNamePart) {
    On(1, "letter.awp");
    EXPECT_THROW(Rename(), pc::test::script_exhausted);
    EXPECT_EQ(pc::test::row(9, 28, 49), "Rename \"letter.awp\" to");
    EXPECT_EQ(pc::test::row(10, 28, 40), "letter   .awp");
    for (int x = 28; x <= 36; ++x)
        EXPECT_EQ(pc::test::attr(x, 10), palette::Input_field) << x;
    EXPECT_EQ(pc::test::attr(37, 10), palette::Dialog);
    EXPECT_TRUE(on_screen(" Rename "));
}

TEST_F(Commands, RenameFieldTakesEightCharacters) {
    On(1, "letter.awp");
    pc::test::text("abcdefghij\r");
    Rename();
    EXPECT_TRUE(tree.exists("abcdefgh.awp"));
    EXPECT_STREQ(Panels.files[0][Current()].name, "abcdefgh");
}

TEST_F(Commands, RenameKeepsThePlaceAndTheTypedCase) {
    On(1, "letter.awp");
    const int at = Current();
    Panels.files[0][at].selected = 1; // the mark stays too
    pc::test::text("NOTE\r");
    Rename();
    EXPECT_TRUE(tree.exists("NOTE.awp"));
    EXPECT_FALSE(tree.exists("letter.awp"));
    EXPECT_EQ(tree.read("NOTE.awp"), "LETTER");
    EXPECT_STREQ(Panels.files[0][at].name, "NOTE");
    EXPECT_EQ(Panels.files[0][at].selected, 1);
    EXPECT_EQ(Current(), at);
}

TEST_F(Commands, RenameOntoAnExistingNameChangesNothing) {
    On(1, "a.awp");
    pc::test::text("b\r");
    EXPECT_THROW(Rename(), pc::test::script_exhausted); // the notice waits
    EXPECT_TRUE(on_screen("Can't rename to"));
    EXPECT_TRUE(on_screen("\"b.awp\""));
    EXPECT_EQ(tree.read("a.awp"), "A");
    EXPECT_EQ(tree.read("b.awp"), "B");
    EXPECT_STREQ(Panels.files[0][Current()].name, "a");
}

TEST_F(Commands, RenameToNamesDosRefusesShowsTheNotice) {
    const std::set<std::string> before = Listing();
    // Each typed over the offered name (Home, then Del six times empties it).
    const char* const typed[] = {"x/y", "..\\up", "a*b", "c:d", "........", ""};
    for (const char* name : typed) {
        SCOPED_TRACE(name);
        On(1, "letter.awp");
        if (*name == '\0')
            for (int i = 0; i < 6; ++i)
                pc::test::ext(pc::scan::Del);
        pc::test::text(name);
        pc::test::text("\r\r"); // Enter the name, then Ok the notice
        Rename();
        EXPECT_EQ(pc::test::pending(), 0u);
        EXPECT_EQ(Listing(), before);
        EXPECT_STREQ(Panels.files[0][Current()].name, "letter");
    }
}

TEST_F(Commands, RenameIgnoresDirectoriesAndEsc) {
    On(0, "AW");
    pc::test::text("x\r");
    Rename();
    EXPECT_EQ(pc::test::pending(), 2u); // no window, no key read

    SetUp();
    const std::set<std::string> before = Listing();
    On(1, "letter.awp");
    pc::test::text("x");
    pc::test::key(27);
    Rename();
    EXPECT_EQ(pc::test::pending(), 0u);
    EXPECT_EQ(Listing(), before);
    EXPECT_STREQ(Panels.files[0][Current()].name, "letter");
}

// --- make directory ---------------------------------------------------------------

TEST_F(Commands, MakeDirShowsTheNewDirectoryInUpperCaseInBothPanels) {
    pc::test::text("newdir\r");
    MakeDir();
    EXPECT_TRUE(tree.exists("newdir"));
    EXPECT_STREQ(Panels.files[0][Current()].name, "NEWDIR");
    EXPECT_GE(FindFile(1, 0, "NEWDIR"), 0);
    EXPECT_EQ(Panels.active, 0);
}

TEST_F(Commands, MakeDirFieldAndEmptyName) {
    pc::test::key(13);
    EXPECT_THROW(MakeDir(), pc::test::script_exhausted);
    EXPECT_TRUE(on_screen("Can't create the directory"));
    EXPECT_TRUE(on_screen("\"\""));

    SetUp();
    EXPECT_THROW(MakeDir(), pc::test::script_exhausted);
    EXPECT_EQ(pc::test::row(8, 8, 27), "Create the directory");
    for (int x = 8; x <= 71; ++x)
        EXPECT_EQ(pc::test::attr(x, 9), palette::Input_field) << x;
    EXPECT_NE(pc::test::attr(72, 9), palette::Input_field);
}

TEST_F(Commands, MakeDirFailuresCreateNothing) {
    const char* const typed[] = {"AW", "a*b", "x/y", "........", "no\\such\\place"};
    for (const char* name : typed) {
        SCOPED_TRACE(name);
        const std::set<std::string> before = Listing();
        pc::test::text(name);
        pc::test::text("\r\r");
        MakeDir();
        EXPECT_EQ(pc::test::pending(), 0u);
        EXPECT_EQ(Listing(), before);
    }
}

TEST_F(Commands, MakeDirOfAPathPutsTheCursorOnTheFirstEntry) {
    On(1, "letter.awp");
    pc::test::text("aw\\sub\r");
    MakeDir();
    EXPECT_TRUE(tree.exists("AW/sub"));
    EXPECT_EQ(Current(), 0);
}

// A change on a disk whose write-protect tab is set (a 2IMG marked locked)
// fails with the command's notice, its lines as they always are, and a last
// line saying why.
TEST_F(Commands, EveryChangeOnAWriteProtectedDiskSaysWhy) {
    const std::string po = tree.path("work.po");
    ASSERT_EQ(disk::format_prodos(po, 280, "WORK"), disk::write_result::ok);
    {
        disk::prodos_edit ed;
        ASSERT_EQ(ed.begin(po), disk::write_result::ok);
        unsigned key = 0;
        ASSERT_EQ(ed.add_file(2, {"LETTER", 0x1A, 0}, {'A', 'W'}), disk::write_result::ok);
        ASSERT_EQ(ed.make_dir(2, {"SUB"}, key), disk::write_result::ok);
        ASSERT_EQ(ed.commit(), disk::write_result::ok);
    }
    tree.write("work.2mg", testing_support::locked_two_img(tree.read("work.po")));
    const std::string image = tree.read("work.2mg");
    struct row {
        const char* what;
        void (*command)();
        int kind; // the entry under the cursor: 1 a file, 0 a directory
        const char* on;
        const char* typed;
        const char* title;
        const char* lines[2];
    };
    const row rows[] = {
        {"F7",
         MakeDir,
         1,
         "letter.awp",
         "new\r",
         " Make directory ",
         {"Can't create the directory", "\"new\""}},
        {"F8 on a file",
         Delete,
         1,
         "letter.awp",
         "\r",
         " Delete ",
         {"Can't delete the file", "\"letter.awp\""}},
        {"F8 on a directory",
         Delete,
         0,
         "SUB",
         "\r",
         " Delete ",
         {"Cannot delete the directory", "\"SUB\""}},
        {"Alt-F6",
         Rename,
         1,
         "letter.awp",
         "memo\r",
         " Rename ",
         {"Can't rename to", "\"memo.awp\""}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        dos::init(("A=" + tree.path("work.2mg") + ";C=" + tree.root()).c_str(),
                  tree.root().c_str());
        Panels.drive[0] = 0;
        std::strcpy(Panels.path[0], "A:\\");
        std::strcpy(Panels.path_line[0], "A:\\");
        UpdatePane(0);
        On(r.kind, r.on);
        pc::test::text(r.typed);
        EXPECT_THROW(r.command(), pc::test::script_exhausted); // the notice waits
        int y = 1;
        while (y < 25 && pc::test::row(y).find(r.lines[0]) == std::string::npos)
            ++y;
        ASSERT_LT(y, 22);
        EXPECT_NE(pc::test::row(y - 1).find(r.title), std::string::npos);
        EXPECT_NE(pc::test::row(y + 1).find(r.lines[1]), std::string::npos);
        EXPECT_NE(pc::test::row(y + 2).find("The disk is write-protected."), std::string::npos)
            << pc::test::row(y + 2);
        EXPECT_EQ(tree.read("work.2mg"), image);
        testing_support::fresh_console();
    }
}

// F7 on a DOS 3.3 disk, which is written but holds no directories, says
// so, not that the disk is write-protected.
TEST_F(Commands, MakingADirectoryOnADos33DiskSaysItHasNone) {
    const std::string image =
        testing_support::file_text(testing_support::data_path("images/simple-sparse.do"));
    tree.write("disk.do", image);
    dos::init(("A=" + tree.path("disk.do") + ";C=" + tree.root()).c_str(), tree.root().c_str());
    Panels.drive[0] = 0;
    std::strcpy(Panels.path[0], "A:\\");
    std::strcpy(Panels.path_line[0], "A:\\");
    UpdatePane(0);
    pc::test::text("new\r");
    EXPECT_THROW(MakeDir(), pc::test::script_exhausted); // the notice waits
    EXPECT_TRUE(on_screen("Can't create the directory"));
    EXPECT_TRUE(on_screen("The disk has no directories."));
    EXPECT_FALSE(on_screen("write-protected"));
    EXPECT_EQ(tree.read("disk.do"), image);
}

// --- delete -----------------------------------------------------------------

TEST_F(Commands, DeleteTheCurrentFile) {
    On(1, "letter.awp");
    EXPECT_THROW(Delete(), pc::test::script_exhausted);
    EXPECT_EQ(pc::test::row(8, 28, 52).find("Do you wish to delete"), 2u);
    EXPECT_NE(pc::test::row(9, 28, 52).find("\"letter.awp\""), std::string::npos);

    SetUp();
    On(1, "letter.awp");
    pc::test::key(13);
    Delete();
    EXPECT_FALSE(tree.exists("letter.awp"));
    EXPECT_TRUE(tree.exists("a.awp"));
}

TEST_F(Commands, CancelAndEscDeleteNothing) {
    const std::set<std::string> before = Listing();
    On(1, "letter.awp");
    pc::test::ext(pc::scan::Right);
    pc::test::key(13);
    Delete();
    pc::test::key(27);
    Delete();
    EXPECT_EQ(Listing(), before);
}

TEST_F(Commands, DeleteSelectionGoesOnPastAFailure) {
    Select("a.awp");
    Select("b.awp");
    Select("letter.awp");
    On(0, "AW"); // the selection counts, not the directory under the cursor
    std::filesystem::remove(tree.path("b.awp")); // gone behind the panel's back
    EXPECT_THROW(Delete(), pc::test::script_exhausted);
    EXPECT_TRUE(on_screen("You have selected 3 files."));

    pc::test::key(13); // Delete
    EXPECT_THROW(Delete(), pc::test::script_exhausted);
    EXPECT_TRUE(on_screen("Can't delete the file"));
    EXPECT_TRUE(on_screen("\"b.awp\""));
    EXPECT_FALSE(tree.exists("a.awp"));

    SetUp();
    Select("a.awp");
    Select("b.awp");
    Select("letter.awp");
    std::filesystem::remove(tree.path("b.awp"));
    pc::test::text("\r\r"); // Delete, then Ok for b
    Delete();
    EXPECT_EQ(pc::test::pending(), 0u);
    EXPECT_FALSE(tree.exists("a.awp"));
    EXPECT_FALSE(tree.exists("letter.awp"));
    EXPECT_EQ(Panels.selected[0], 0);
    EXPECT_TRUE(tree.exists("AW"));
}

// More long names than a panel lists, all shown by aliases: deleting the
// marked ones deletes exactly the files the panel showed, not the ones
// that take their aliases as the directory shrinks.
TEST_F(Commands, DeletingManyAliasedFilesDeletesOnlyThoseShown) {
    for (int i = 0; i < 300; ++i)
        tree.write("myletter-" + std::to_string(1000 + i) + ".awp", "x");
    pc::test::key(13); // Ok to the notice of a full list
    UpdatePane(0);
    std::set<std::string> shown;
    for (int i = Panels.dir_count[0]; i < Panels.file_count[0]; ++i) {
        const file_info& f = Panels.files[0][i];
        const std::string name = std::string(f.name) + "." + f.ext;
        dos::file_facts facts;
        ASSERT_TRUE(dos::examine(name.c_str(), facts)) << name;
        if (std::string(facts.host_name).starts_with("myletter-")) {
            Select(name.c_str());
            shown.insert(facts.host_name);
        }
    }
    ASSERT_GT(shown.size(), 100u);
    std::set<std::string> left = Listing();
    for (const std::string& n : shown)
        left.erase(n);
    pc::test::key(13); // Delete
    Delete();
    EXPECT_EQ(pc::test::pending(), 0u); // no failure notice
    EXPECT_EQ(Listing(), left);
}

TEST_F(Commands, DeleteWindowOfEachKind) {
    struct {
        const char* what;
        int kind; // of the entry under the cursor
        const char* on;
        bool select;          // a.awp selected first
        int left, top, right; // the frame's corners: (left, top) and (right, 11)
        int first_row;        // the question's first line
        const char* first_line;
    } cases[] = {
        {"one file", 1, "letter.awp", false, 27, 7, 53, 8, "Do you wish to delete"},
        {"selection", 1, "letter.awp", true, 23, 8, 57, 9, "You have selected 1 files."},
        {"directory", 0, "AW", false, 20, 7, 60, 8, "Do you wish to delete the directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.select) Select("a.awp");
        On(c.kind, c.on);
        EXPECT_THROW(Delete(), pc::test::script_exhausted);
        EXPECT_EQ(pc::test::ch(c.left, c.top), 201);
        EXPECT_EQ(pc::test::ch(c.right, 11), 188);
        EXPECT_NE(pc::test::row(c.first_row, c.left + 1, c.right - 1).find(c.first_line),
                  std::string::npos);
        EXPECT_EQ(pc::test::row(10, 32, 48), " Delete   Cancel ");
        for (int x = 32; x <= 39; ++x)
            EXPECT_EQ(pc::test::attr(x, 10), palette::Button_highlight) << x;
        for (int x = 41; x <= 48; ++x)
            EXPECT_EQ(pc::test::attr(x, 10), palette::Dialog) << x;
    }
}

TEST_F(Commands, OneSelectedFileStillCountsInThePlural) {
    Select("b.awp");
    EXPECT_THROW(Delete(), pc::test::script_exhausted);
    EXPECT_TRUE(on_screen("You have selected 1 files."));
}

TEST_F(Commands, DeleteDirectories) {
    On(0, "AW"); // not empty
    pc::test::key(13);
    EXPECT_THROW(Delete(), pc::test::script_exhausted);
    EXPECT_TRUE(on_screen("Cannot delete the directory"));
    EXPECT_TRUE(on_screen("\"AW\""));
    EXPECT_TRUE(tree.exists("AW/inside.awp"));

    SetUp();
    On(0, "EMPTY.DIR");
    EXPECT_THROW(Delete(), pc::test::script_exhausted);
    EXPECT_TRUE(on_screen("Do you wish to delete the directory"));
    EXPECT_TRUE(on_screen("\"EMPTY.DIR\""));

    SetUp();
    On(0, "EMPTY.DIR");
    pc::test::key(13);
    Delete();
    EXPECT_FALSE(tree.exists("EMPTY.DIR"));
    EXPECT_LT(FindFile(1, 0, "EMPTY.DIR"), 0); // the other panel was read again

    // ".." is offered like any directory; its removal fails and says so.
    SetUp();
    std::strcpy(Panels.path[0], "C:\\AW");
    UpdatePane(0);
    On(0, "..");
    pc::test::key(13);
    EXPECT_THROW(Delete(), pc::test::script_exhausted);
    EXPECT_TRUE(on_screen("Cannot delete the directory"));
    EXPECT_TRUE(on_screen("\"..\""));
    EXPECT_TRUE(tree.exists("AW/inside.awp"));
}

TEST_F(Commands, DeletingTheLastEntriesPutsTheCursorOnTheNewLast) {
    On(1, "letter.awp"); // the last entry
    pc::test::key(13);
    Delete();
    EXPECT_EQ(Current(), Panels.file_count[0] - 1);
    EXPECT_STREQ(Panels.files[0][Current()].name, "b");

    // Everything but the directories goes: the cursor on the last of those.
    Select("a.awp");
    Select("b.awp");
    pc::test::key(13);
    Delete();
    EXPECT_EQ(Panels.file_count[0], Panels.dir_count[0]);
    EXPECT_EQ(Current(), Panels.file_count[0] - 1);
}

} // namespace
