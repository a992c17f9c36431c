// SPDX-License-Identifier: MIT
// 8.3 names: aliases for host names, names for new files, wildcard
// matching and DOS date packing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_internal.h"
#include "support/naming_model.h"

using dos::detail::alias_table;
using dos::detail::name_id;

namespace {

// host names -> their 8.3 names, as one directory read once.
std::map<std::string, std::string> aliases(const std::vector<std::string>& hosts) {
    alias_table t;
    const std::vector<std::string_view> views(hosts.begin(), hosts.end());
    std::vector<name_id> ids;
    t.name_all(views, ids);
    std::map<std::string, std::string> out;
    for (std::size_t i = 0; i < hosts.size(); ++i)
        out[hosts[i]] = ids[i] == dos::detail::No_name ? "" : std::string(t.dos(ids[i]));
    return out;
}

struct alias_case {
    std::vector<std::string> dir;
    std::map<std::string, std::string> expect; // only the names of interest
};

TEST(DosNames, AliasesForHostNames) {
    const std::string long255 = std::string(251, 'a') + ".txt";
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back("longname" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    const alias_case cases[] = {
        {{"readme.txt", "LETTER.AWP", "$WORK", "-OLD", "a~b"},
         {{"readme.txt", "README.TXT"},
          {"LETTER.AWP", "LETTER.AWP"},
          {"$WORK", "$WORK"},
          {"-OLD", "-OLD"},
          {"a~b", "A~B"}}},
        {{"My Letter.awp"}, {{"My Letter.awp", "MYLETT~1.AWP"}}},
        {{"a.b.c"}, {{"a.b.c", "A_B~1.C"}}},
        {{".profile", ".config.json"},
         {{".profile", "PROFIL~1"}, {".config.json", "CONFIG~1.JSO"}}},
        {{"a+b.txt", "x[1].txt", "q;r=s.txt"},
         {{"a+b.txt", "A_B~1.TXT"}, {"x[1].txt", "X_1_~1.TXT"}, {"q;r=s.txt", "Q_R_S~1.TXT"}}},
        {{"\xff\xfe.txt", "\xc3\xa9t\xc3\xa9.awp", "tab\there"},
         {{"\xff\xfe.txt", "__~1.TXT"},
          {"\xc3\xa9t\xc3\xa9.awp", "_T_~1.AWP"},
          {"tab\there", "TAB_HE~1"}}},
        {{"   ", "...", " .txt"}, {{"   ", "_~1"}, {"...", "_~2"}, {" .txt", "_~1.TXT"}}},
        // Case twins: the first in host-name order keeps the name.
        {{"Readme.txt", "README.TXT", "readme.txt"},
         {{"README.TXT", "README.TXT"},
          {"Readme.txt", "README~1.TXT"},
          {"readme.txt", "README~2.TXT"}}},
        {{"longfilename2.txt", "longfilename1.txt"},
         {{"longfilename1.txt", "LONGFI~1.TXT"}, {"longfilename2.txt", "LONGFI~2.TXT"}}},
        {ten, {{"longname01", "LONGNA~1"}, {"longname09", "LONGNA~9"}, {"longname10", "LONGN~10"}}},
        // An alias never takes a name that a host file has.
        {{"foo bar", "FOOBAR~1"}, {{"FOOBAR~1", "FOOBAR~1"}, {"foo bar", "FOOBAR~2"}}},
        {{long255}, {{long255, "AAAAAA~1.TXT"}}},
    };
    for (const alias_case& c : cases) {
        const auto got = aliases(c.dir);
        for (const auto& [host, dos] : c.expect)
            EXPECT_EQ(got.at(host), dos) << "host name \"" << host << '"';
    }
}

TEST(DosNames, AliasesDoNotDependOnDirectoryOrder) {
    std::vector<std::string> hosts = {"zeta long name.awp",  "alpha long name.awp",
                                      "Alpha Long Name.awp", "alpha long namf.awp",
                                      "ALPHA.AWP",           "alpha.awp"};
    const auto first = aliases(hosts);
    std::reverse(hosts.begin(), hosts.end());
    EXPECT_EQ(aliases(hosts), first);
}

// One table read again and again, as a directory changes under a panel:
// each host name keeps the name it got, a new one gets a number never
// given before, and a plain name once given is never another host name's.
TEST(DosNames, ATableKeepsEveryNameForGood) {
    alias_table t;
    const auto read = [&t](std::vector<std::string_view> dir) {
        std::vector<name_id> ids;
        t.name_all(dir, ids);
        std::map<std::string, std::string> out;
        for (std::size_t i = 0; i < dir.size(); ++i)
            out[std::string(dir[i])] = std::string(t.dos(ids[i]));
        return out;
    };
    using names = std::map<std::string, std::string>;
    EXPECT_EQ(read({"myletter-two.awp", "myletter-one.awp", "myletter-three.awp", "letter.awp"}),
              (names{{"myletter-one.awp", "MYLETT~1.AWP"},
                     {"myletter-three.awp", "MYLETT~2.AWP"},
                     {"myletter-two.awp", "MYLETT~3.AWP"},
                     {"letter.awp", "LETTER.AWP"}}));
    // one gone, one new, a case twin of a plain name, a host name that is an alias
    EXPECT_EQ(
        read({"myletter-two.awp", "myletter-four.awp", "LETTER.AWP", "letter.awp", "MYLETT~1.AWP"}),
        (names{{"myletter-two.awp", "MYLETT~3.AWP"},
               {"myletter-four.awp", "MYLETT~5.AWP"},
               {"LETTER.AWP", "LETTER~1.AWP"},
               {"letter.awp", "LETTER.AWP"},
               {"MYLETT~1.AWP", "MYLETT~4.AWP"}}));
    // the plain name's holder gone: its twin keeps its alias, and a new twin
    // does not take the plain name either
    EXPECT_EQ(read({"LETTER.AWP", "Letter.awp", "myletter-one.awp"}),
              (names{{"LETTER.AWP", "LETTER~1.AWP"},
                     {"Letter.awp", "LETTER~2.AWP"},
                     {"myletter-one.awp", "MYLETT~1.AWP"}})); // back: its own name again
    // names of gone files stay found, by either form
    const name_id two = t.find_dos("mylett~3.awp");
    ASSERT_NE(two, dos::detail::No_name);
    EXPECT_EQ(t.host(two), "myletter-two.awp");
    EXPECT_EQ(t.find_host("myletter-two.awp"), two);
    EXPECT_EQ(t.find_host("MYLETTER-TWO.AWP"), dos::detail::No_name);
    // a name for a file about to be made is the one a later read shows
    const name_id made = t.name_of("my letter.txt");
    EXPECT_EQ(t.dos(made), "MYLETT~1.TXT");
    EXPECT_EQ(read({"my letter.txt"}), (names{{"my letter.txt", "MYLETT~1.TXT"}}));
    // a change of letter case takes the name along
    const name_id plain = t.find_host("letter.awp");
    t.recase(plain, "Letter.Awp");
    EXPECT_EQ(t.host(plain), "Letter.Awp");
    EXPECT_EQ(t.dos(plain), "LETTER.AWP");
}

// A host name's length is kept short in the table but for long names:
// every length comes back whole, and is found, renamed in other letters
// and read again as itself.
TEST(DosNames, HostNamesOfEveryLengthComeBackWhole) {
    std::vector<std::string> hosts;
    for (const std::size_t len : {1, 126, 127, 128, 255, 4000})
        hosts.push_back(std::string(len - 1, 'n') + std::to_string(len % 10));
    alias_table t;
    const std::vector<std::string_view> views(hosts.begin(), hosts.end());
    std::vector<name_id> ids;
    t.name_all(views, ids);
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        ASSERT_NE(ids[i], dos::detail::No_name) << hosts[i].size();
        EXPECT_EQ(t.host(ids[i]), hosts[i]) << hosts[i].size();
        EXPECT_EQ(t.find_host(hosts[i]), ids[i]) << hosts[i].size();
    }
    std::string upper = hosts[4];
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c == 'n' ? 'N' : c; });
    t.recase(ids[4], upper);
    EXPECT_EQ(t.host(ids[4]), upper);
    std::vector<name_id> again;
    const std::vector<std::string_view> now{upper, hosts[5]};
    t.name_all(now, again);
    EXPECT_EQ(again, (std::vector<name_id>{ids[4], ids[5]}));
    // Names given later, short and long, beside and after the long ones.
    hosts[4] = upper;
    for (const std::size_t len : {3, 300, 7, 254, 255, 2, 256, 9, 9000, 1, 5, 4})
        hosts.push_back(std::string(len, 'm') + std::to_string(len));
    for (std::size_t i = 6; i < hosts.size(); ++i)
        ids.push_back(t.name_of(hosts[i]));
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        ASSERT_NE(ids[i], dos::detail::No_name) << hosts[i].size();
        EXPECT_EQ(t.host(ids[i]), hosts[i]) << hosts[i].size();
        EXPECT_EQ(t.find_host(hosts[i]), ids[i]) << hosts[i].size();
    }
}

// Directories read again and again with names chosen to collide: case
// twins, forms whose aliases meet once their numbers pass 9 or 99, host
// names that look like aliases, the same name twice in one read.
TEST(DosNames, AliasesFollowTheSortedRuleInEveryRead) {
    using testing_support::naming_model;
    const char* const stems[] = {"abcdef",  "abcdeg",  "ABCDEF",
                                 "abcde",   "ab cdef", "a",
                                 "A",       ".abc",    "r\xc3\xa9sum\xc3\xa9",
                                 "x+y",     "abcde~1", "ABCDE~1",
                                 "abcd~10", "Readme",  "README",
                                 ""};
    const char* const exts[] = {"", ".txt", ".TXT", ".t", ".tar.gz", ".jpeg", "."};
    std::srand(20261225);
    std::vector<std::string> pool;
    for (int i = 0; i < 900; ++i) {
        std::string h = stems[std::rand() % std::size(stems)];
        if (std::rand() % 3 != 0) h += std::to_string(std::rand() % 40);
        h += exts[std::rand() % std::size(exts)];
        pool.push_back(h);
    }
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        alias_table table;
        naming_model model;
        for (int read = 0; read < 4; ++read) {
            std::vector<std::string> dir;
            for (const std::string& h : pool)
                if (std::rand() % 4 == 0) dir.push_back(h);
            if (std::rand() % 2 == 0 && !dir.empty()) dir.push_back(dir.front()); // twice
            std::vector<std::string_view> views(dir.begin(), dir.end());
            std::vector<name_id> ids;
            table.name_all(views, ids);
            model.read(dir);
            for (std::size_t i = 0; i < dir.size(); ++i) {
                if (dir[i].empty()) {
                    ASSERT_EQ(ids[i], dos::detail::No_name);
                    continue;
                }
                ASSERT_NE(ids[i], dos::detail::No_name) << dir[i];
                ASSERT_EQ(table.dos(ids[i]), model.dos_of.at(dir[i])) << '"' << dir[i] << '"';
                ASSERT_EQ(table.host(ids[i]), dir[i]);
                ASSERT_EQ(table.find_host(dir[i]), ids[i]);
                ASSERT_EQ(table.find_dos(model.dos_of.at(dir[i])), ids[i]);
            }
        }
    }
}

TEST(DosNames, NamesForNewFiles) {
    struct {
        const char* given;
        const char* made; // nullptr: refused
    } const cases[] = {
        {"letter.awp", "letter.awp"},
        {"MixedCase.Txt", "MixedCas.Txt"},
        {"verylongname.text", "verylong.tex"},
        {"foo.", "foo"},
        {"$(id).txt", "$(id).txt"},
        {"", nullptr},
        {"a.b.c", nullptr},
        {".hidden", nullptr},
        {"a*b", nullptr},
        {"a?b", nullptr},
        {"a;b", nullptr},
        {"a b", nullptr},
        {"a\tb", nullptr},
        {"a|b", nullptr},
        {"a\"b", nullptr},
        {"a+b", nullptr},
        {"a[1]", nullptr},
        {"caf\xc3\xa9", nullptr},
    };
    for (const auto& c : cases) {
        std::string made;
        const bool ok = dos::detail::make_new_name(c.given, made);
        if (c.made) {
            EXPECT_TRUE(ok) << c.given;
            EXPECT_EQ(made, c.made) << c.given;
        } else {
            EXPECT_FALSE(ok) << c.given;
        }
    }
}

TEST(DosNames, WildcardsMatchPadded83Names) {
    struct {
        const char* pattern;
        const char* name;
        bool match;
    } const cases[] = {
        {"*.*", "TEST", true},
        {"*.*", "TEST.EXE", true},
        {"*", "TEST", true},
        {"*", "TEST.EXE", false},
        {"*.", "TEST", true},
        {"*.", "TEST.TXT", false},
        {"*.AWP", "LETTER.AWP", true},
        {"*.awp", "LETTER.AWP", true},
        {"*.AWP", "LETTER.AW", false},
        {"*.AW", "LETTER.AWP", false},
        {"?", "A", true},
        {"?", "AB", false},
        {"L?TTER.*", "LETTER.AWP", true},
        {"A*B.TXT", "AXX.TXT", true},
        {"*.A?", "X.A", true},
        {"*.A?", "X.AB", true},
        {"*.A?", "X.ABC", false},
        {"????????.???", "LONGFI~1.TXT", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*.", "..", true},
        {"*.AWP", "..", false},
        {"LETTER", "LETTER.AWP", false},
        {"verylongname.awp", "VERYLONG.AWP", true},
    };
    for (const auto& c : cases) {
        char pat[11], name[11];
        dos::detail::pattern_to_fcb(c.pattern, pat);
        dos::detail::to_fcb(c.name, name);
        EXPECT_EQ(dos::detail::fcb_match(pat, name), c.match) << c.pattern << " against " << c.name;
    }
}

TEST(DosNames, DatesAndTimesPackedAndClamped) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    auto at = [](int y, int mo, int d, int h, int mi, int s) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        return ::timegm(&tm);
    };
    struct {
        std::time_t t;
        unsigned short date, time;
    } const cases[] = {
        {at(1979, 6, 15, 12, 0, 0), 1 << 5 | 1, 0},
        {at(1980, 1, 1, 0, 0, 1), 1 << 5 | 1, 0}, // odd seconds round down
        {at(1991, 3, 1, 9, 5, 11), 11 << 9 | 3 << 5 | 1, 9 << 11 | 5 << 5 | 5},
        {at(2000, 2, 29, 23, 59, 58), 20 << 9 | 2 << 5 | 29, 23 << 11 | 59 << 5 | 29},
        {at(2107, 12, 31, 23, 59, 59), 127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
        {at(2108, 1, 1, 0, 0, 0), 127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
        {-1'000'000'000'000LL, 1 << 5 | 1, 0},
    };
    for (const auto& c : cases) {
        unsigned short date = 0, time = 0;
        dos::detail::pack_time(c.t, date, time);
        EXPECT_EQ(date, c.date) << "at " << c.t;
        EXPECT_EQ(time, c.time) << "at " << c.t;
    }
}

} // namespace

// Letter case as names, drive letters and hot keys compare it: only ASCII
// letters have one, so bytes of other character sets never match another.
TEST(DosNames, OnlyAsciiLettersHaveACase) {
    struct {
        const char *a, *b;
        bool same;
    } const cases[] = {
        {"Letter.awp", "LETTER.AWP", true},
        {"a~1[", "A~1[", true},
        {"", "", true},
        {"LETTER", "LETTERS", false},
        {"@[`{", "`{@[", false},
        {"\xe9t\xe9", "\xc9T\xc9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ascii::same_letters(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(ascii::upper(std::string_view("a\xe9z{")), "A\xe9Z{");
    EXPECT_EQ(ascii::upper(0xE9), 0xE9);
    EXPECT_EQ(ascii::lower('Q'), 'q');
}
