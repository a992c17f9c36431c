// Convert and Move with the real converters built beside the tests: the
// name prompt, the edition check, failures, marks, and which panels are
// read again.
#include <gtest/gtest.h>

#include <cstring>

#include "convert/convert.h"
#include "support/shell_fixture.h"

using namespace testing_support;

namespace {

class ConvertTest : public ::testing::Test {
  protected:
    temp_tree tree;

    void SetUp() override {
        fresh_console();
        tree.mkdir("APPLE");
        tree.mkdir("DOS");
        tree.mkdir("APPLE/SUB");
        dos::init(("C=" + tree.root()).c_str(), tree.root().c_str());
        My_drive = 2;
        std::strcpy(My_path, "C:\\");
        Cur_drive[0] = Cur_drive[1] = 2;
        std::strcpy(Cur_path[0], "C:\\APPLE");
        std::strcpy(Cur_path[1], "C:\\DOS");
        std::strcpy(Cur_dir[0], Cur_path[0]);
        std::strcpy(Cur_dir[1], Cur_path[1]);
        for (int i = 0; i < 4; ++i) ConvFormats[0][i] = L2R_default[i];
        for (int j = 0; j < 5; ++j) ConvFormats[1][j] = R2L_default[j];
        ConvFormats[0][2] = 2; // awp -> txt
        ConvFormats[1][2] = 2; // txt -> awp
        Diskno = -1;
    }

    // Draws the screen and reads both panels, the left one active.
    void Start() {
        MakeScreen();
        UpdatePane(0);
        UpdatePane(1);
        Active_pane = 0;
        pc::window(Pane_left[0], 2, Pane_right[0], 23);
    }

    // Puts the left panel's cursor on the file `name.ext`.
    void CursorOn(const char* file) {
        const int at = FindFile(0, 1, file);
        ASSERT_GE(at, 0) << file;
        TuneView(0, at);
        ShowFiles(0);
    }
};

} // namespace

TEST_F(ConvertTest, SingleFileConvertsIntoTheOtherPanel) {
    tree.write("APPLE/letter.awp", sample("aw51test.awp"));
    Start();
    CursorOn("letter.awp");
    const int cursor = View_line[0] + Pane_line[0];
    pc::test::key(13); // accept the offered name
    Convert();

    EXPECT_TRUE(tree.exists("DOS/letter.txt"));
    EXPECT_TRUE(tree.exists("APPLE/letter.awp"));
    EXPECT_GE(FindFile(1, 1, "letter.txt"), 0);
    EXPECT_EQ(View_line[1] + Pane_line[1], 0); // the other panel starts at its first entry
    EXPECT_EQ(View_line[0] + Pane_line[0], cursor);
    EXPECT_EQ(pc::test::pending(), 0u);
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
    file_info* entry = &Files[0][View_line[0] + Pane_line[0]];
    pc::test::key(27);
    EXPECT_EQ(DoConvert(entry, 1, 0), 0);
    EXPECT_FALSE(tree.exists("DOS/letter.txt"));
}

TEST_F(ConvertTest, APairThisEditionRefusesShowsTheNoticeAfterThePrompt) {
    tree.write("APPLE/letter.awp", sample("aw51test.awp"));
    ConvFormats[0][2] = 4; // awp -> wp
    Start();
    CursorOn("letter.awp");
    file_info* entry = &Files[0][View_line[0] + Pane_line[0]];
    pc::test::key(13); // the name prompt
    pc::test::key(13); // the notice's Ok
    EXPECT_EQ(DoConvert(entry, 1, 0), 1); // counts as handled
    EXPECT_FALSE(tree.exists("DOS/letter.wp"));
    EXPECT_EQ(pc::test::pending(), 0u);
}

TEST_F(ConvertTest, RefusedNoticeText) {
    tree.write("APPLE/letter.awp", sample("aw51test.awp"));
    ConvFormats[0][2] = 4;
    Start();
    CursorOn("letter.awp");
    file_info* entry = &Files[0][View_line[0] + Pane_line[0]];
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
    for (int i = Dirs_no[0]; i < Files_no[0]; ++i) {
        Files[0][i].selected = 1;
        ++Selected[0];
        Sel_size[0] += Files[0][i].size;
    }
    pc::test::key(13);        // " Convert" in the confirmation
    EXPECT_THROW(Convert(), pc::test::script_exhausted); // stops at the failure notice
    EXPECT_TRUE(on_screen("Can't convert"));
    EXPECT_TRUE(on_screen("\"bad.awp\""));
    EXPECT_TRUE(on_screen("\"bad.txt\""));
}

TEST_F(ConvertTest, SelectionRunUnmarksWhatConvertedAndGoesOn) {
    tree.write("APPLE/bad.awp", "this is not an AppleWorks file\r\n");
    tree.write("APPLE/good.awp", sample("aw30test.awp"));
    tree.write("APPLE/other.awp", sample("aw51test.awp"));
    Start();
    for (int i = Dirs_no[0]; i < Files_no[0]; ++i) {
        Files[0][i].selected = 1;
        ++Selected[0];
        Sel_size[0] += Files[0][i].size;
    }
    pc::test::key(13); // confirmation
    pc::test::key(13); // Ok on the failure notice of bad.awp
    Convert();
    EXPECT_TRUE(tree.exists("DOS/good.txt"));
    EXPECT_TRUE(tree.exists("DOS/other.txt"));
    EXPECT_FALSE(tree.exists("DOS/bad.txt"));
    EXPECT_EQ(Selected[0], 1);
    const int bad = FindFile(0, 1, "bad.awp");
    ASSERT_GE(bad, 0);
    EXPECT_EQ(Files[0][bad].selected, 1);
    EXPECT_EQ(Sel_size[0], Files[0][bad].size);
    EXPECT_TRUE(tree.exists("APPLE/bad.awp"));
}

TEST_F(ConvertTest, QuitInTheConfirmationConvertsNothing) {
    tree.write("APPLE/good.awp", sample("aw30test.awp"));
    Start();
    Files[0][Dirs_no[0]].selected = 1;
    Selected[0] = 1;
    pc::test::key(27);
    Convert();
    EXPECT_FALSE(tree.exists("DOS/good.txt"));
    EXPECT_EQ(Selected[0], 1);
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
    EXPECT_EQ(View_line[0] + Pane_line[0], 0); // the active panel starts again at the top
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

TEST_F(ConvertTest, OnADirectoryOnlyTheOtherPanelIsReadAgain) {
    tree.write("APPLE/a.awp", sample("aw30test.awp"));
    Start();
    TuneView(0, 0); // "..", a directory
    tree.write("DOS/new.txt", "new\r\n");
    Convert();
    EXPECT_GE(FindFile(1, 1, "new.txt"), 0);
    EXPECT_FALSE(tree.exists("DOS/a.txt"));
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
    ASSERT_EQ(Files_no[0] - Dirs_no[0], 1);
    TuneView(0, Dirs_no[0]);
    pc::test::key(13);
    Convert();
    EXPECT_FALSE(tree.exists("pwned"));
    EXPECT_FALSE(tree.exists("APPLE/pwned"));
    EXPECT_EQ(Files_no[1] - Dirs_no[1], 1); // one text file made from it
}

TEST(Cat2Path, AddsOneBackslashOnly) {
    char root[32] = "C:\\";
    cat2path(root, "letter.awp");
    EXPECT_STREQ(root, "C:\\letter.awp");
    char sub[32] = "D:\\DOCS";
    cat2path(sub, "letter.txt");
    EXPECT_STREQ(sub, "D:\\DOCS\\letter.txt");
}
