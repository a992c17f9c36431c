// SPDX-License-Identifier: MIT
// Writing into ProDOS images, on copies of the real ones: after every kind
// of change the whole volume passes the consistency check and reads back
// what was written; every failure leaves the image file byte for byte as
// it was, and a 2IMG header and its trailing chunk are kept.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "disks/write.h"
#include "support/platform_fixture.h"
#include "support/prodos_check.h"
#include "support/test_files.h"

namespace {

using testing_support::file_bytes;

using bytes = std::vector<unsigned char>;

bytes pattern(std::size_t n, unsigned seed) {
    bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>((i * 7 + seed + i / 511) & 0xFF);
    return b;
}

class ProdosWrite : public ::testing::Test {
  protected:
    // A writable copy of a real image (gzip ones unpacked), 2IMG unlocked.
    std::string copy_of(const std::string& name) {
        const std::string src = std::string(BIVERT_SOURCE_DIR) + "/tests/data/images/" + name;
        disk::open_result r;
        auto im = disk::open(src, r);
        EXPECT_TRUE(im);
        bytes b = im && im->gzipped ? *im->dev->held() : file_bytes(src);
        if (name.ends_with(".2mg")) b[0x13] &= 0x7F; // clear the locked flag
        std::string dest =
            tree.path(name.ends_with(".gz") ? name.substr(0, name.size() - 3) : name);
        testing_support::write_file(dest, b);
        return dest;
    }

    std::unique_ptr<disk::image> reopen(const std::string& path) {
        disk::open_result r;
        auto im = disk::open(path, r);
        EXPECT_TRUE(im) << path;
        return im;
    }

    void expect_sound(const std::string& path, const std::string& after) {
        auto im = reopen(path);
        ASSERT_TRUE(im);
        const auto problems = prodos_check::check(*im);
        EXPECT_TRUE(problems.empty())
            << after << ": " << problems.size() << " problems, first " << problems.front();
    }

    std::map<std::string, disk::entry> listing(const disk::image& im, unsigned dir) {
        std::vector<disk::entry> es;
        bool damaged = false;
        EXPECT_TRUE(disk::list(im, dir, es, damaged));
        std::map<std::string, disk::entry> out;
        for (const disk::entry& e : es)
            out[e.name] = e;
        return out;
    }

    testing_support::temp_tree tree;
};

TEST_F(ProdosWrite, RealImagesStartSound) {
    for (const char* name : {"samples-800k.po.gz", "simple-dir-test.po", "prodos-disk.2mg",
                             "simple-sparse.po.gz", "extended.do"})
        expect_sound(copy_of(name), name);
    // The check itself finds faults: a used block marked free, a wrong file count.
    bytes b = file_bytes(copy_of("simple-dir-test.po"));
    b[6 * 512] |= 0x01;         // block 7, SUBDIR1's key block, marked free
    b[2 * 512 + 4 + 0x21] += 1; // one file too many in the volume directory
    disk::open_result r;
    auto im = disk::open_memory(b, r);
    ASSERT_TRUE(im);
    const auto problems = prodos_check::check(*im);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "/: file count 4, entries 3");
    EXPECT_EQ(problems[1], "block 7 used but free");
}

TEST_F(ProdosWrite, EveryKindOfChangeKeepsTheVolumeSound) {
    for (const char* name :
         {"samples-800k.po.gz", "simple-dir-test.po", "prodos-disk.2mg", "extended.do"}) {
        SCOPED_TRACE(name);
        const std::string path = copy_of(name);
        const bytes original = file_bytes(path);
        ::chmod(path.c_str(), 0640);

        // Files of every storage type, in the volume directory.
        const std::pair<const char*, std::size_t> files[] = {{"EMPTY", 0},
                                                             {"SMALL", 100},
                                                             {"FULL.BLOCK", 512},
                                                             {"SAPLING", 513},
                                                             {"BIG.SAPLING", 5000}};
        {
            disk::prodos_edit ed;
            ASSERT_EQ(ed.begin(path), disk::write_result::ok);
            unsigned seed = 0;
            for (auto [n, size] : files)
                ASSERT_EQ(ed.add_file(2, {n, 0x1A, 0x8000}, pattern(size, ++seed)),
                          disk::write_result::ok)
                    << n;
            ASSERT_EQ(ed.commit(), disk::write_result::ok);
        }
        expect_sound(path, "files added");
        struct stat sb;
        ASSERT_EQ(::stat(path.c_str(), &sb), 0);
        EXPECT_EQ(sb.st_mode & 07777, 0640u);
        auto im = reopen(path);
        auto root = listing(*im, 2);
        unsigned seed = 0;
        for (auto [n, size] : files) {
            ASSERT_TRUE(root.count(n)) << n;
            const disk::entry& e = root.at(n);
            EXPECT_EQ(e.file_type, 0x1A);
            EXPECT_EQ(e.aux_type, 0x8000);
            EXPECT_EQ(e.form, size <= 512 ? 1u : 2u) << n;
            bytes back;
            ASSERT_TRUE(disk::read_file(*im, e, back));
            EXPECT_EQ(back, pattern(size, ++seed)) << n;
            EXPECT_GT(e.modified.year, 2020);
        }
        if (name == std::string("prodos-disk.2mg")) {
            // The header and the comment chunk after the data, byte for byte.
            const bytes now = file_bytes(path);
            ASSERT_EQ(now.size(), original.size());
            EXPECT_TRUE(std::equal(original.begin(), original.begin() + 64, now.begin()));
            EXPECT_TRUE(
                std::equal(original.begin() + 0x23040, original.end(), now.begin() + 0x23040));
        }

        // A directory grown to three blocks (the real volumes are nearly full).
        unsigned sub = 0;
        {
            disk::prodos_edit ed;
            ASSERT_EQ(ed.begin(path), disk::write_result::ok);
            ASSERT_EQ(ed.make_dir(2, {"LETTERS"}, sub), disk::write_result::ok);
            for (int i = 0; i < 26; ++i)
                ASSERT_EQ(ed.add_file(sub, {"NOTE." + std::to_string(i), 0x04, 0}, pattern(40, i)),
                          disk::write_result::ok)
                    << i;
            ASSERT_EQ(ed.commit(), disk::write_result::ok);
        }
        expect_sound(path, "directory grown");
        im = reopen(path);
        auto letters = listing(*im, sub);
        EXPECT_EQ(letters.size(), 26u);
        EXPECT_EQ(listing(*im, 2).at("LETTERS").eof, 3 * 512); // header + 12, 13, then 1 entry

        // Renames of a file (with a new type) and of a directory, removals.
        {
            disk::prodos_edit ed;
            ASSERT_EQ(ed.begin(path), disk::write_result::ok);
            ASSERT_EQ(ed.rename(2, "SMALL", {"SMALLER", 0x04, 0}), disk::write_result::ok);
            ASSERT_EQ(ed.rename(2, "LETTERS", {"MAIL", 0x0F, 0}), disk::write_result::ok);
            ASSERT_EQ(ed.remove(2, "SAPLING"), disk::write_result::ok);
            ASSERT_EQ(ed.remove(2, "BIG.SAPLING"), disk::write_result::ok);
            ASSERT_EQ(ed.remove(2, "MAIL"), disk::write_result::not_empty);
            for (int i = 0; i < 26; ++i)
                ASSERT_EQ(ed.remove(sub, "NOTE." + std::to_string(i)), disk::write_result::ok);
            ASSERT_EQ(ed.commit(), disk::write_result::ok);
        }
        expect_sound(path, "renamed and removed");
        im = reopen(path);
        root = listing(*im, 2);
        EXPECT_FALSE(root.count("SMALL") || root.count("SAPLING") || root.count("LETTERS"));
        EXPECT_EQ(root.at("SMALLER").file_type, 0x04);
        EXPECT_EQ(listing(*im, root.at("MAIL").key).size(), 0u);
        {
            disk::prodos_edit ed;
            ASSERT_EQ(ed.begin(path), disk::write_result::ok);
            ASSERT_EQ(ed.remove(2, "MAIL"), disk::write_result::ok);
            for (const char* n : {"EMPTY", "SMALLER", "FULL.BLOCK"})
                ASSERT_EQ(ed.remove(2, n), disk::write_result::ok);
            ASSERT_EQ(ed.commit(), disk::write_result::ok);
        }
        expect_sound(path, "all removed");
        // Back where it started, but for the dates of change.
        im = reopen(path);
        disk::open_result r;
        auto was = disk::open_memory(original, r);
        EXPECT_EQ(listing(*im, 2).size(), listing(*was, 2).size());
    }
}

TEST_F(ProdosWrite, FailuresLeaveTheImageAsItWas) {
    const std::string path = copy_of("simple-dir-test.po");
    const bytes before = file_bytes(path);
    auto unchanged = [&](const char* what) {
        EXPECT_EQ(file_bytes(path), before) << what;
        std::size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(tree.root()))
            files += e.path().filename().string().starts_with(".");
        EXPECT_EQ(files, 0u) << what << ": a working copy was left";
    };
    struct attempt {
        const char* what;
        disk::write_result want;
        std::function<disk::write_result(disk::prodos_edit&)> op;
    };
    const attempt attempts[] = {
        {"a name already there", disk::write_result::exists,
         [](disk::prodos_edit& ed) {
             return ed.add_file(2, {"SUBDIR1", 0x06, 0}, {});
         }},
        {"a bad name", disk::write_result::bad_name,
         [](disk::prodos_edit& ed) {
             return ed.add_file(2, {"1ABC", 0x06, 0}, {});
         }},
        {"more than the volume holds", disk::write_result::full,
         [](disk::prodos_edit& ed) {
             return ed.add_file(2, {"HUGE", 0x06, 0}, pattern(150000, 1));
         }},
        {"a directory that is not empty", disk::write_result::not_empty,
         [](disk::prodos_edit& ed) { return ed.remove(2, "SUBDIR1"); }},
        {"nothing of that name", disk::write_result::not_found,
         [](disk::prodos_edit& ed) { return ed.remove(2, "NOPE"); }},
        {"the volume directory full", disk::write_result::dir_full,
         [](disk::prodos_edit& ed) {
             for (int i = 0;; ++i) {
                 const auto r = ed.add_file(2, {"F" + std::to_string(i), 0x06, 0}, {});
                 if (r != disk::write_result::ok) return r;
             }
         }},
    };
    for (const attempt& a : attempts) {
        {
            disk::prodos_edit ed;
            ASSERT_EQ(ed.begin(path), disk::write_result::ok);
            EXPECT_EQ(a.op(ed), a.want) << a.what;
            // not committed: thrown away
        }
        unchanged(a.what);
    }

    // Images that are not written at all: a 2IMG marked locked, a DOS 3.3
    // volume, a track image, the disk of a disk archive.
    const std::string locked = tree.path("locked.2mg");
    std::filesystem::copy_file(
        std::string(BIVERT_SOURCE_DIR) + "/tests/data/images/prodos-disk.2mg", locked);
    for (const std::string& p :
         {locked, copy_of("simple-sparse.do"),
          std::string(BIVERT_SOURCE_DIR) + "/tests/data/images/prodos-bigfiles.woz.gz",
          std::string(BIVERT_SOURCE_DIR) + "/tests/data/archives/dirtest.sdk"}) {
        disk::prodos_edit ed;
        EXPECT_EQ(ed.begin(p), disk::write_result::read_only) << p;
    }
    if (::geteuid() != 0) {
        ::chmod(path.c_str(), 0444);
        disk::prodos_edit ed;
        EXPECT_EQ(ed.begin(path), disk::write_result::read_only);
        ::chmod(path.c_str(), 0644);
    } else {
        ::chmod(path.c_str(), 0444);
        disk::prodos_edit ed;
        EXPECT_EQ(ed.begin(path), disk::write_result::read_only)
            << "no write permission, even for root";
        ::chmod(path.c_str(), 0644);
    }
}

// A bit map that calls blocks in use free (SUBDIR1's key block, block 7)
// never gets them written over, and comes out right.
TEST_F(ProdosWrite, ABitMapThatLiesIsNotBelieved) {
    const std::string path = copy_of("simple-dir-test.po");
    bytes b = file_bytes(path);
    b[6 * 512] |= 0x01;
    testing_support::write_file(path, b);
    {
        disk::prodos_edit ed;
        ASSERT_EQ(ed.begin(path), disk::write_result::ok);
        ASSERT_EQ(ed.add_file(2, {"NEW", 0x06, 0}, pattern(100, 1)), disk::write_result::ok);
        ASSERT_EQ(ed.commit(), disk::write_result::ok);
    }
    expect_sound(path, "a file added beside a lying bit map");
    auto im = reopen(path);
    EXPECT_EQ(listing(*im, 7).size(), 16u); // SUBDIR1 as it was
    // A volume whose blocks are owned twice is not written at all.
    b = file_bytes(path);
    b[2 * 512 + 4 + 0x27 + 0x11] = 2; // the first entry's key block: the volume directory
    testing_support::write_file(path, b);
    disk::prodos_edit ed;
    EXPECT_EQ(ed.begin(path), disk::write_result::damaged);
}

// A host file size limit (as `ulimit -f` sets) stops the working copy
// halfway: the edit fails and the image is what it was.
TEST_F(ProdosWrite, AHostFileSizeLimitLeavesTheImageUnchanged) {
    const std::string path = copy_of("samples-800k.po.gz");
    const bytes before = file_bytes(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{200 * 1024, 200 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 3;
        {
            disk::prodos_edit ed;
            const auto r = ed.begin(path);
            if (r == disk::write_result::ok) {
                ed.add_file(2, {"X", 0x06, 0}, pattern(10, 1));
                code = ed.commit() == disk::write_result::ok ? 1 : 2;
            } else if (r == disk::write_result::io_error) {
                code = 0;
            }
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(file_bytes(path), before);
    for (const auto& e : std::filesystem::directory_iterator(tree.root()))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
}

TEST_F(ProdosWrite, AFormattedVolumeIsSoundAndTakesFiles) {
    for (unsigned blocks : {280u, 1600u, 65535u}) {
        const std::string path = tree.path("blank" + std::to_string(blocks) + ".po");
        ASSERT_EQ(disk::format_prodos(path, blocks, "BLANK"), disk::write_result::ok);
        expect_sound(path, "formatted");
        auto im = reopen(path);
        ASSERT_TRUE(im);
        EXPECT_EQ(im->total_blocks, blocks);
        EXPECT_EQ(im->volume, "BLANK");
        disk::prodos_edit ed;
        ASSERT_EQ(ed.begin(path), disk::write_result::ok);
        ASSERT_EQ(ed.add_file(2, {"HELLO", 0x04, 0}, pattern(1000, 3)), disk::write_result::ok);
        if (blocks > 280) { // a tree file: 300,000 bytes in 587 data blocks and 3 index blocks
            ASSERT_EQ(ed.add_file(2, {"TREE", 0x06, 0}, pattern(300000, 9)),
                      disk::write_result::ok);
        }
        ASSERT_EQ(ed.commit(), disk::write_result::ok);
        expect_sound(path, "files on a blank volume");
        if (blocks > 280) {
            im = reopen(path);
            const disk::entry tree_file = listing(*im, 2).at("TREE");
            EXPECT_EQ(tree_file.form, 3u);
            EXPECT_EQ(tree_file.blocks_used, 587u + 2 + 1);
            bytes back;
            ASSERT_TRUE(disk::read_file(*im, tree_file, back));
            EXPECT_EQ(back, pattern(300000, 9));
        }
    }
    EXPECT_EQ(disk::format_prodos(tree.path("blank280.po"), 280, "AGAIN"),
              disk::write_result::exists);
}

} // namespace

namespace {

TEST(ProdosNames, DosNamesBecomeProdosNamesAndTypes) {
    // `shown`: the name as read back, in the letter case AppleWorks shows.
    struct row {
        const char* typed;
        bool directory;
        const char* name;
        unsigned char type;
        unsigned short aux;
        const char* shown;
    };
    const row rows[] = {
        {"LETTER.AWP", false, "LETTER", 0x1A, 0x0000, "LETTER"},
        {"Letter.awp", false, "LETTER", 0x1A, 0x007C, "Letter"}, // e, t, t, e, r in lower case
        {"memo.awp", false, "MEMO", 0x1A, 0x00F0, "memo"},
        {"people.adb", false, "PEOPLE", 0x19, 0x00FC, "people"},
        {"SUMS.ASP", false, "SUMS", 0x1B, 0x0000, "SUMS"},
        {"notes.gwp", false, "NOTES", 0x04, 0x0000, "NOTES"}, // text has no case flags
        {"README.DOC", false, "README.DOC", 0x06, 0x0000, "README.DOC"},
        {"report.txt", false, "REPORT.TXT", 0x06, 0x0000, "REPORT.TXT"},
        {"NOEXT", false, "NOEXT", 0x06, 0x0000, "NOEXT"},
        {"1999.AWP", false, "A1999", 0x1A, 0x0000, "A1999"}, // a letter first
        {"my-file.awp", false, "MY.FILE", 0x1A, 0x00DE, "my.file"},
        // Past the eighth character the flags go on in the high byte; a
        // blank is a period with its flag set, as AppleWorks writes it.
        {"AppleWorks Test.AWP", false, "APPLEWORKS.TEST", 0x1A, 0xEE7B, "AppleWorks Test"},
        {"ninth letter.asp", false, "NINTH.LETTER", 0x1B, 0xF0FF, "ninth letter"},
        {"longerthanfifteen.adb", false, "LONGERTHANFIFTE", 0x19, 0xFEFF, "longerthanfifte"},
        {"APPLEW~1.AWP", false, "APPLEW.1", 0x1A, 0x0000, "APPLEW.1"},
        {"Old.Work", true, "OLD.WORK", 0x0F, 0x0000, "OLD.WORK"},
    };
    // The flags of a real AppleWorks file are read the same way.
    disk::open_result opened;
    auto im = disk::open(std::string(BIVERT_SOURCE_DIR) + "/tests/data/images/samples-800k.po.gz",
                         opened);
    ASSERT_TRUE(im);
    std::vector<disk::entry> es;
    bool damaged = false;
    ASSERT_TRUE(disk::list(*im, disk::root_key(*im), es, damaged));
    const auto docs = std::find_if(es.begin(), es.end(), [](auto& e) { return e.name == "DOCS"; });
    ASSERT_NE(docs, es.end());
    ASSERT_TRUE(disk::list(*im, docs->key, es, damaged));
    const auto real =
        std::find_if(es.begin(), es.end(), [](auto& e) { return e.name == "APPLEWORKS.TEST"; });
    ASSERT_NE(real, es.end());
    EXPECT_EQ(real->aux_type, 0xEE7B);
    EXPECT_EQ(disk::appleworks_name(*real), "AppleWorks Test");
    for (const row& r : rows) {
        const disk::new_file e = disk::prodos_name_for(r.typed, r.directory);
        EXPECT_EQ(e.name, r.name) << r.typed;
        EXPECT_EQ(e.file_type, r.type) << r.typed;
        EXPECT_EQ(e.aux_type, r.aux) << r.typed;
        EXPECT_TRUE(disk::valid_prodos_name(e.name)) << r.typed;
        disk::entry back;
        back.name = e.name;
        back.file_type = e.file_type;
        back.aux_type = e.aux_type;
        back.directory = r.directory;
        EXPECT_EQ(disk::appleworks_name(back), r.shown) << r.typed;
    }
}

// Only an AppleWorks file's plain ProDOS name takes the flags: other types
// use the aux type for other things, and a name stored in its own letters
// (by a IIgs) or with characters ProDOS does not hold is shown as stored.
TEST(ProdosNames, OnlyAppleWorksNamesTakeTheCaseFlags) {
    struct row {
        const char* stored;
        unsigned char type;
        unsigned short aux;
        const char* shown;
    };
    const row rows[] = {
        {"MEMO.2", 0x1A, 0xFFFF, "memo 2"}, // digits have no letter case
        {"TEXT.FILE", 0x04, 0xFFFF, "TEXT.FILE"},
        {"PROGRAM", 0x06, 0x2000, "PROGRAM"},
        {"Memo", 0x1A, 0xFFFF, "Memo"},
        {"MEMO NOTES", 0x1A, 0xFFFF, "MEMO NOTES"},
        {"ALONGERNAMETHANPRODOS", 0x1A, 0xFFFF, "ALONGERNAMETHANPRODOS"},
    };
    for (const row& r : rows) {
        disk::entry e;
        e.name = r.stored;
        e.file_type = r.type;
        e.aux_type = r.aux;
        EXPECT_EQ(disk::appleworks_name(e), r.shown) << r.stored;
    }
}

} // namespace
