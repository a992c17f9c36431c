// SPDX-License-Identifier: MIT
// The configuration file: saving, reading it back, and what a damaged or
// hand-edited file gives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "app/app.h"
#include "support/shell_fixture.h"

namespace {

using testing_support::temp_tree;

struct settings {
    int drive[2];
    std::string path[2];
    std::int16_t left[4];
    std::int16_t right[5];
};

const settings Defaults_on_c = {{2, 2}, {"C:\\", "C:\\"}, {0, 3, 4, 2}, {0, 0, 3, 1, 2}};

class ConfigFile : public ::testing::Test {
  protected:
    temp_tree tree;

    void SetUp() override {
        testing_support::fresh_shell();
        tree.mkdir("AW");
        tree.mkdir("d/DATA");
        dos::init(("C=" + tree.root() + ";D=" + tree.path("d")).c_str(), tree.root().c_str());
        Conversion.start_drive = 2;
        std::strcpy(Conversion.start_path, "C:\\");
        pc::window(41, 2, 80, 23);
    }
    static void Set(const settings& s) {
        for (int p = 0; p < 2; ++p) {
            Panels.drive[p] = s.drive[p];
            std::snprintf(Panels.path[p], Path_len, "%s", s.path[p].c_str());
        }
        for (int i = 0; i < 4; ++i)
            Conversion.target_of[0][i] = s.left[i];
        for (int j = 0; j < 5; ++j)
            Conversion.target_of[1][j] = s.right[j];
    }
    static void Scramble() {
        Set({{7, 7}, {"junk", "junk"}, {9, 9, 9, 9}, {9, 9, 9, 9, 9}});
        std::strcpy(Panels.path_line[0], "junk");
        std::strcpy(Panels.path_line[1], "junk");
    }
    static void ExpectSettings(const settings& s) {
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(Panels.drive[p], s.drive[p]) << "panel " << p;
            EXPECT_EQ(Panels.path[p], s.path[p]) << "panel " << p;
            char shown[Path_len];
            std::snprintf(shown, sizeof shown, "%s", s.path[p].c_str());
            MakePathLine(shown);
            EXPECT_STREQ(Panels.path_line[p], shown) << "panel " << p;
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Conversion.target_of[0][i], s.left[i]) << "left " << i;
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(Conversion.target_of[1][j], s.right[j]) << "right " << j;
    }
    static std::string Cwd() {
        char buf[Path_len];
        return dos::getcwd(buf, sizeof buf) ? buf : "";
    }
};

const settings Chosen = {{3, 2}, {"D:\\DATA", "C:\\AW"}, {1, 3, 2, 4}, {0, 0, 2, 1, 3}};

TEST_F(ConfigFile, SaveAndReadAgainGiveTheSameSettings) {
    tree.write("bivt.ini", "old settings\n");
    Set(Chosen);
    dos::setdisk(3); // the panels had left another directory current
    pc::test::key(13);
    SaveSetUp();
    EXPECT_EQ(tree.read("bivt.ini"),
              "3\r\n2\r\nD:\\DATA\r\nC:\\AW\r\n1\r\n3\r\n2\r\n4\r\n0\r\n0\r\n2\r\n1\r\n3\r\n");
    EXPECT_EQ(dos::getdisk(), 2);
    EXPECT_EQ(Cwd(), "C:\\");

    Scramble();
    EXPECT_TRUE(ReadSetUp());
    ExpectSettings(Chosen);
}

TEST_F(ConfigFile, SaveWindowAsksFirst) {
    EXPECT_THROW(SaveSetUp(), pc::test::script_exhausted);
    EXPECT_EQ(pc::test::row(9, 33, 51), "Do you wish to save");
    EXPECT_EQ(pc::test::row(10, 33, 51), "the current setup ?");
    EXPECT_NE(pc::test::row(8, 31, 53).find(" Save setup "), std::string::npos);
    EXPECT_EQ(pc::test::row(11, 35, 49), " Save   Cancel ");
    for (int x = 35; x <= 40; ++x)
        EXPECT_EQ(pc::test::attr(x, 11), palette::Button_highlight) << x;
    EXPECT_EQ(pc::test::attr(42, 11), palette::Dialog);
}

TEST_F(ConfigFile, CancelAndEscWriteNothingAndKeepTheCurrentDirectory) {
    Set(Chosen);
    dos::chdir("C:\\AW");
    pc::test::ext(pc::scan::Right);
    pc::test::key(13);
    SaveSetUp();
    pc::test::key(27);
    SaveSetUp();
    EXPECT_FALSE(tree.exists("bivt.ini"));
    EXPECT_EQ(Cwd(), "C:\\AW");
    pc::text_info info;
    pc::gettextinfo(&info);
    EXPECT_EQ(info.winleft, 41); // the panel's window is back
}

TEST_F(ConfigFile, NoFileGivesTheStartPlaceAndTheDefaults) {
    Scramble();
    EXPECT_FALSE(ReadSetUp());
    ExpectSettings(Defaults_on_c);
}

struct read_case {
    const char* what;
    std::string file;
    settings expected;
};

TEST_F(ConfigFile, ReadingKeepsWhatIsUsableAndReplacesTheRest) {
    const std::string long_path = "C:\\" + std::string(77, 'P'); // 80 characters
    const std::string deep = "C:\\" + std::string(8, 'X') + "\\" + std::string(40, 'Y');
    const read_case cases[] = {
        {"blanks instead of line breaks", "3 2 D:\\DATA C:\\AW 1 3 2 4 0 0 2 1 3", Chosen},
        {"LF only, extra blank lines", "3\n\n2\nD:\\DATA\nC:\\AW\n1\n3\n2\n4\n0\n0\n2\n1\n3\n",
         Chosen},
        {"empty file", "", Defaults_on_c},
        {"short: formats missing",
         "3 2 D:\\DATA C:\\AW 1",
         {{3, 2}, {"D:\\DATA", "C:\\AW"}, {1, 3, 4, 2}, {0, 0, 3, 1, 2}}},
        {"short: second path missing",
         "3 3 D:\\DATA",
         {{3, 3}, {"D:\\DATA", "D:\\"}, {0, 3, 4, 2}, {0, 0, 3, 1, 2}}},
        {"damaged drive stops the reading",
         "3 x2 D:\\DATA C:\\AW 1 3 2 4 0 0 2 1 3",
         {{3, 2}, {"D:\\", "C:\\"}, {0, 3, 4, 2}, {0, 0, 3, 1, 2}}},
        {"damaged format: its leading digits count, nothing after it",
         "3 2 D:\\DATA C:\\AW 1 3 2x 4 0 0 2 1 3",
         {{3, 2}, {"D:\\DATA", "C:\\AW"}, {1, 3, 2, 2}, {0, 0, 3, 1, 2}}},
        {"negative numbers",
         "-1 2 C:\\AW C:\\AW -1 3 2 4 0 -2 2 1 3",
         {{2, 2}, {"C:\\AW", "C:\\AW"}, {0, 3, 2, 4}, {0, 0, 2, 1, 3}}},
        {"out of range",
         "26 99999999999999999999 C:\\AW C:\\AW 5 3 2 4 4 0 2 1 3",
         {{2, 2}, {"C:\\AW", "C:\\AW"}, {0, 3, 2, 4}, {0, 0, 2, 1, 3}}},
        {"a format its source cannot have",
         "3 2 D:\\DATA C:\\AW 2 3 2 4 0 0 2 2 3",
         {{3, 2}, {"D:\\DATA", "C:\\AW"}, {0, 3, 2, 4}, {0, 0, 2, 1, 3}}},
        {"unmapped drive",
         "0 25 C:\\AW C:\\AW 1 3 2 4 0 0 2 1 3",
         {{2, 2}, {"C:\\AW", "C:\\AW"}, {1, 3, 2, 4}, {0, 0, 2, 1, 3}}},
        {"path of 80 characters",
         "2 2 " + long_path + " C:\\AW 1 3 2 4 0 0 2 1 3",
         {{2, 2}, {"C:\\", "C:\\AW"}, {1, 3, 2, 4}, {0, 0, 2, 1, 3}}},
        {"path on another drive",
         "3 2 C:\\AW D:\\DATA 1 3 2 4 0 0 2 1 3",
         {{3, 2}, {"D:\\", "C:\\"}, {1, 3, 2, 4}, {0, 0, 2, 1, 3}}},
        {"not a path",
         "2 2 AW C:\\AW 1 3 2 4 0 0 2 1 3",
         {{2, 2}, {"C:\\", "C:\\AW"}, {1, 3, 2, 4}, {0, 0, 2, 1, 3}}},
        {"long path shortened for the path line",
         "2 2 " + deep + " c:\\aw 1 3 2 4 0 0 2 1 3",
         {{2, 2}, {deep, "c:\\aw"}, {1, 3, 2, 4}, {0, 0, 2, 1, 3}}},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.write("bivt.ini", c.file);
        Scramble();
        EXPECT_TRUE(ReadSetUp());
        ExpectSettings(c.expected);
    }
}

// The values are read as formatted input reads them: a number's leading
// digits count, a byte that is no digit stops every later number, a path is
// any word. What cannot be read is drive A: (not there: the start drive),
// no path (the drive's root, not the start directory) and format 0.
TEST_F(ConfigFile, ShortAndDamagedFilesReadAsFormattedInput) {
    dos::chdir("C:\\AW"); // started below the root, where the file is
    const read_case cases[] = {
        {"drives only", "2\r\n3\r\n", {{2, 3}, {"C:\\", "D:\\"}, {0, 3, 4, 2}, {0, 0, 3, 1, 2}}},
        {"empty file", "", {{2, 2}, {"C:\\", "C:\\"}, {0, 3, 4, 2}, {0, 0, 3, 1, 2}}},
        {"1x: the 1 counts, the x stops the rest",
         "3x 2 D:\\DATA C:\\AW 1 3 2 4 0 0 2 1 3",
         {{3, 2}, {"D:\\", "C:\\"}, {0, 3, 4, 2}, {0, 0, 3, 1, 2}}},
        {"a path takes what a number left",
         "3 2x C:\\AW 1 3 2 4 0 0 2 1 3",
         {{3, 2}, {"D:\\", "C:\\AW"}, {1, 3, 2, 4}, {0, 0, 2, 1, 3}}},
        {"a target read up to a letter",
         "3 2 D:\\DATA C:\\AW 1 3 2 4 0 0 2x 1 3",
         {{3, 2}, {"D:\\DATA", "C:\\AW"}, {1, 3, 2, 4}, {0, 0, 2, 1, 2}}},
        {"a lone sign is used up, the next number is read",
         "3 2 D:\\DATA C:\\AW + 3 2 4 0 0 2 1 3",
         {{3, 2}, {"D:\\DATA", "C:\\AW"}, {0, 3, 2, 4}, {0, 0, 2, 1, 3}}},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.write("AW/bivt.ini", c.file);
        Scramble();
        EXPECT_TRUE(ReadSetUp());
        ExpectSettings(c.expected);
    }
}

TEST_F(ConfigFile, HugeAndRandomFilesAreHarmless) {
    std::mt19937 random(1991);
    std::string noise(10 * 1024 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string files[] = {noise, std::string(10 * 1024 * 1024, '7'),
                                 "2 2 C:\\AW\x01\x02 C:\\" + std::string(3, '\0') + "x 1"};
    for (const std::string& file : files) {
        tree.write("bivt.ini", file);
        Scramble();
        EXPECT_TRUE(ReadSetUp());
        for (int p = 0; p < 2; ++p) {
            EXPECT_TRUE(Panels.drive[p] == 2 || Panels.drive[p] == 3);
            EXPECT_EQ(Panels.path[p][0], 'A' + Panels.drive[p]);
            EXPECT_EQ(std::string(Panels.path[p]).substr(1, 2), ":\\");
            EXPECT_LT(std::strlen(Panels.path[p]), 80u);
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Conversion.target_of[0][i] >= 0 && Conversion.target_of[0][i] <= 4);
        for (int j = 0; j < 5; ++j)
            EXPECT_TRUE(Conversion.target_of[1][j] >= 0 && Conversion.target_of[1][j] <= 3);
    }
}

} // namespace
