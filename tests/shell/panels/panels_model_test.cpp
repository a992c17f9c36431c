// SPDX-License-Identifier: MIT
// The panel list by itself: the insertion order of PutToList, the date and
// time texts, a full list, finding entries, placing the cursor, shortening
// paths and the size column.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "panels/panels.h"
#include "support/shell_fixture.h"

namespace {

dos::ffblk Found(const char* name, unsigned char attrib = 0, long size = 0, unsigned short date = 0,
                 unsigned short time = 0) {
    dos::ffblk f{};
    std::snprintf(f.ff_name, sizeof f.ff_name, "%s", name);
    f.ff_attrib = attrib;
    f.ff_fsize = size;
    f.ff_fdate = date;
    f.ff_ftime = time;
    return f;
}

unsigned short DosDate(int year, int month, int day) {
    return static_cast<unsigned short>((year - 1980) << 9 | month << 5 | day);
}
unsigned short DosTime(int hour, int minute) {
    return static_cast<unsigned short>(hour << 11 | minute << 5);
}

// Inserts the names in arrival order into one group and returns the
// resulting name parts.
std::vector<std::string> Insert(std::vector<const char*> names, unsigned char attrib = 0) {
    static file_info list[Max_files];
    int count = 0;
    for (const char* n : names) {
        const dos::ffblk f = Found(n, attrib);
        PutToList(&f, list, 0, &count);
    }
    std::vector<std::string> out;
    for (int k = 0; k < count; ++k)
        out.emplace_back(list[k].name);
    return out;
}

using Names = std::vector<std::string>;

} // namespace

TEST(PutToList, OrdersByNamePartWithTheDotRule) {
    EXPECT_EQ(Insert({"AB.TXT", "A.TXT", "C.TXT", "B.TXT"}), (Names{"A", "AB", "B", "C"}));
    EXPECT_EQ(Insert({"A.TXT", "AB.TXT"}), (Names{"A", "AB"}));
    // A name part continuing with a character below the dot keeps the
    // order of arrival against its prefix.
    EXPECT_EQ(Insert({"A.TXT", "A-B.TXT"}), (Names{"A", "A-B"}));
    EXPECT_EQ(Insert({"A-B.TXT", "A.TXT"}), (Names{"A-B", "A"}));
}

TEST(PutToList, ParentEntrySortsAmongDirectories) {
    EXPECT_EQ(Insert({"WORK", "..", "$WORK", "-OLD", "A", "."}, dos::FA_DIREC),
              (Names{"$WORK", "-OLD", "..", "A", "WORK"}));
}

TEST(PutToList, FillsTheEntryFields) {
    file_info list[3]{};
    int count = 0;
    const dos::ffblk dir = Found("OLD.DIR", dos::FA_DIREC, 0, DosDate(1991, 3, 1), DosTime(9, 5));
    const dos::ffblk up = Found("..", dos::FA_DIREC);
    const dos::ffblk file = Found("LETTER", 0, 1234);
    PutToList(&dir, list, 0, &count);
    PutToList(&up, list, 0, &count);
    PutToList(&file, list, 2, &count); // its own group after the directories
    ASSERT_EQ(count, 3);

    EXPECT_STREQ(list[0].name, "..");
    EXPECT_STREQ(list[0].ext, "   ");
    EXPECT_EQ(list[0].size, -2);
    EXPECT_STREQ(list[1].name, "OLD");
    EXPECT_STREQ(list[1].ext, "DIR");
    EXPECT_EQ(list[1].size, -1);
    EXPECT_STREQ(list[1].date, " 3-01-91");
    EXPECT_STREQ(list[1].time, " 9:05a");
    EXPECT_STREQ(list[2].name, "LETTER");
    EXPECT_STREQ(list[2].ext, "   ");
    EXPECT_EQ(list[2].size, 1234);
    EXPECT_EQ(list[2].selected, 0);
}

TEST(PutToList, DateAndTimeTexts) {
    struct {
        int hour, minute;
        const char* text;
    } const times[] = {
        {9, 5, " 9:05a"},  {12, 30, "12:30a"}, {0, 15, " 0:15a"},
        {13, 0, " 1:00p"}, {23, 59, "11:59p"},
    };
    for (const auto& t : times) {
        file_info list[1]{};
        int count = 0;
        const dos::ffblk f = Found("A.TXT", 0, 0, DosDate(1991, 3, 1), DosTime(t.hour, t.minute));
        PutToList(&f, list, 0, &count);
        EXPECT_STREQ(list[0].time, t.text) << t.hour << ":" << t.minute;
    }
    file_info list[1]{};
    int count = 0;
    const dos::ffblk f = Found("A.TXT", 0, 0, DosDate(2026, 3, 1), 0);
    PutToList(&f, list, 0, &count);
    EXPECT_STREQ(list[0].date, " 3-01-26"); // two-digit year from 2000 on
}

TEST(PutToList, AFullListKeepsTheFirstEntriesInOrderAndWritesNothingPastIt) {
    struct {
        file_info list[Max_files];
        file_info guard;
    } area{};
    std::memset(&area.guard, 0x5A, sizeof area.guard);
    const file_info guard = area.guard;

    int count = 0;
    char name[13];
    for (int k = 0; k < Max_files; ++k) {
        std::snprintf(name, sizeof name, "F%03d.TXT", k * 2 + 10); // F010, F012, ... F232
        const dos::ffblk f = Found(name);
        PutToList(&f, area.list, 0, &count);
    }
    ASSERT_EQ(count, Max_files);

    const dos::ffblk late = Found("Z.TXT"); // sorts after the last: dropped
    PutToList(&late, area.list, 0, &count);
    const dos::ffblk early = Found("A.TXT"); // sorts first: pushes out the last one
    PutToList(&early, area.list, 0, &count);

    EXPECT_EQ(count, Max_files);
    EXPECT_STREQ(area.list[0].name, "A");
    EXPECT_STREQ(area.list[1].name, "F010");
    EXPECT_STREQ(area.list[Max_files - 1].name, "F230");
    EXPECT_EQ(std::memcmp(&area.guard, &guard, sizeof guard), 0);
}

namespace {

class PanelModel : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::fresh_shell();
        Panels.file_count[0] = Panels.dir_count[0] = 0;
        Add("..", "   ", -2);
        Add("WORK", "   ", -1);
        Add("letter", "awp", 10);
        Add("notes", "   ", 10); // a name without extension (not listed by a scan, but findable)
    }
    void Add(const char* name, const char* ext, std::int32_t size) {
        file_info& f = Panels.files[0][Panels.file_count[0]++];
        std::strcpy(f.name, name);
        std::strcpy(f.ext, ext);
        f.size = size;
        if (size < 0) ++Panels.dir_count[0];
    }
};

} // namespace

TEST_F(PanelModel, FindFileSearchesFilesOrDirectoriesExactly) {
    EXPECT_EQ(FindFile(0, 1, "letter.awp"), 2);
    EXPECT_EQ(FindFile(0, 1, "LETTER.AWP"), -1); // file names are stored in lower case
    EXPECT_EQ(FindFile(0, 0, ".."), 0);
    EXPECT_EQ(FindFile(0, 0, "WORK"), 1);
    EXPECT_EQ(FindFile(0, 1, "WORK"), -1);       // directories are not files
    EXPECT_EQ(FindFile(0, 0, "letter.awp"), -1); // nor files directories
    EXPECT_EQ(FindFile(0, 1, "notes"), 3);       // no dot: only an entry without extension
    EXPECT_EQ(FindFile(0, 1, "letter"), -1);
    EXPECT_EQ(FindFile(0, 1, "a-name-far-longer-than-any-entry-could-be-stored-under.txt"), -1);
    Panels.file_count[0] = 0;
    EXPECT_EQ(FindFile(0, 0, ".."), -1);
}

TEST(TuneView, PlacesTheEntryOnThePage) {
    struct {
        int files, number, view, line;
    } const cases[] = {
        {30, 20, 13, 7},  {30, 5, 0, 5}, {40, 17, 17, 0},
        {40, 39, 23, 16}, {10, 9, 0, 9}, {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Panels.file_count[1] = c.files;
        TuneView(1, c.number);
        EXPECT_EQ(Panels.top_entry[1], c.view) << c.files << "/" << c.number;
        EXPECT_EQ(Panels.cursor_row[1], c.line) << c.files << "/" << c.number;
    }
}

TEST(MakePathLine, ShortensLongPathsTo36) {
    struct {
        const char* in;
        const char* out;
    } const cases[] = {
        {"C:\\", "C:\\"},
        {"C:\\DATA\\LETTERS\\CONVERTED\\FILES\\199", "C:\\DATA\\LETTERS\\CONVERTED\\FILES\\199"},
        {"C:\\DATA\\LETTERS\\CONVERTED\\FILES\\1991", "C:\\...A\\LETTERS\\CONVERTED\\FILES\\1991"},
        {"D:\\A-RATHER-LONG-DIRECTORY-NAME\\AND\\ANOTHER\\LEVEL",
         "D:\\...RECTORY-NAME\\AND\\ANOTHER\\LEVEL"},
        // no drive: nothing of the start is kept
        {"\\DATA\\LETTERS\\CONVERTED\\FILES\\1991\\X", "\\...LETTERS\\CONVERTED\\FILES\\1991\\X"},
    };
    for (const auto& c : cases) {
        char path[Path_len];
        std::strcpy(path, c.in);
        MakePathLine(path);
        EXPECT_STREQ(path, c.out) << c.in;
        EXPECT_LE(std::strlen(path), 36u);
    }
}

TEST(FormatSize, FitsEveryPositiveSizeInEightColumns) {
    struct {
        std::int32_t size;
        const char* text;
    } const cases[] = {
        {0, "       0"},         {1234, "    1234"},       {99999999, "99999999"},
        {100000000, "  97656K"}, {2147483647, "2097151K"},
    };
    for (const auto& c : cases) {
        char out[9];
        FormatSize(out, c.size);
        EXPECT_STREQ(out, c.text) << c.size;
    }
}
