// SPDX-License-Identifier: MIT
// Make and remove directory, rename, delete, DOS text files and host paths.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dos_test_util.h"

namespace {

using dos_test::names;
using strings = std::vector<std::string>;

// Checks the DOS file calls from two sides: a test prepares or inspects the host tree directly,
// performs the operation through the dos:: calls, then compares the return value with what is
// really on the host. Host-side names use exact letter case and forward slashes, DOS-side names
// any case and backslashes. Steps within a test build on each other, so a later expectation
// depends on the files and current directory left by the earlier ones.
class DosFiles : public dos_test::drive_c {
  protected:
    // The names on the host, sorted.
    strings host_names(const std::string& rel = "") {
        strings out;
        for (const auto& e : std::filesystem::directory_iterator(host(rel)))
            out.push_back(e.path().filename());
        // Directory iteration has no defined order. The sort is by byte value, so upper case comes
        // first: "LETTER.awp" stands before "averylon.awp".
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string read_dos(const char* path) {
        std::FILE* f = dos::fopen(path, "r");
        // A failed open returns a marker text, so it shows up as a plain mismatch in the caller's
        // EXPECT_EQ.
        if (!f) return "(cannot open)";
        std::string s;
        // An int keeps EOF distinct from a 0xFF byte.
        for (int c; (c = std::fgetc(f)) != EOF;)
            s += static_cast<char>(c);
        std::fclose(f);
        return s;
    }
};

TEST_F(DosFiles, MakeDirectory) {
    EXPECT_EQ(dos::mkdir("NewDir"), 0);
    EXPECT_NE(dos::mkdir("newdir"), 0); // exists, letter case aside
    EXPECT_EQ(dos::mkdir("verylongdirname.extension"), 0);
    EXPECT_NE(dos::mkdir("VERYLONG.EXT"), 0); // that is the same name, cut as DOS cuts it
    EXPECT_EQ(dos::mkdir("NEWDIR\\Inner"), 0);
    // The ".." steps back out of INNER, so Second is made beside Inner, not in it.
    EXPECT_EQ(dos::mkdir("C:\\NEWDIR\\INNER\\..\\Second"), 0);
    for (const char* bad : {"", "a*b", "a?", "x;y", "p|q", "a b", "a.b.c", ".dot", "nothere\\sub"})
        EXPECT_NE(dos::mkdir(bad), 0) << bad;
    // The spelling of the first successful call stays on the host, and no refused name has left
    // anything behind.
    EXPECT_EQ(host_names(), (strings{"NewDir", "verylong.ext"}));
    EXPECT_EQ(host_names("NewDir"), (strings{"Inner", "Second"}));
}

TEST_F(DosFiles, RemoveDirectory) {
    tree.mkdir("full/inner");
    tree.mkdir("empty");
    tree.mkdir("here");
    tree.write("file.txt", "");
    EXPECT_NE(dos::rmdir("FULL"), 0);
    EXPECT_NE(dos::rmdir("FILE.TXT"), 0);
    EXPECT_NE(dos::rmdir("\\"), 0);
    ASSERT_EQ(dos::chdir("HERE"), 0);
    // From here HERE is named in two ways, as "." and by its full path, and ".." is the root; each
    // must be refused.
    EXPECT_NE(dos::rmdir("."), 0);
    EXPECT_NE(dos::rmdir("\\HERE"), 0); // the current directory
    EXPECT_NE(dos::rmdir(".."), 0);
    EXPECT_EQ(dos::rmdir("..\\EMPTY"), 0);
    EXPECT_EQ(host_names(), (strings{"file.txt", "full", "here"}));
}

TEST_F(DosFiles, RenameNeverReplaces) {
    tree.write("one.awp", "first");
    tree.write("two.awp", "second");
    tree.write("Twin.awp", "twin");
    tree.mkdir("dir");
    EXPECT_NE(dos::rename("ONE.AWP", "TWO.AWP"), 0);
    EXPECT_NE(dos::rename("one.awp", "twin.AWP"), 0); // a case twin of an existing name
    // Identical arguments fail, although the host spelling is "one.awp"; a pair that differs in
    // case succeeds further down.
    EXPECT_NE(dos::rename("ONE.AWP", "ONE.AWP"), 0);
    EXPECT_NE(dos::rename("ONE.AWP", "DIR"), 0);
    EXPECT_NE(dos::rename("NOTHERE.AWP", "NEW.AWP"), 0);
    EXPECT_NE(dos::rename("ONE.AWP", "bad;name.awp"), 0);
    // A call could report failure and still have overwritten something, so the contents are
    // checked too.
    EXPECT_EQ(tree.read("one.awp"), "first");
    EXPECT_EQ(tree.read("two.awp"), "second");
    EXPECT_EQ(tree.read("Twin.awp"), "twin");

    EXPECT_EQ(dos::rename("ONE.AWP", "Letter.awp"), 0);    // created as given
    EXPECT_EQ(dos::rename("letter.awp", "LETTER.awp"), 0); // only the case changes
    EXPECT_EQ(dos::rename("TWO.AWP", "dir\\Moved.awp"), 0);
    EXPECT_EQ(dos::rename("DIR", "Folder"), 0);
    // Cut to eight and three characters: "averylongname.awpx" becomes "averylon.awp".
    EXPECT_EQ(dos::rename("twin.awp", "averylongname.awpx"), 0);
    EXPECT_EQ(host_names(), (strings{"Folder", "LETTER.awp", "averylon.awp"}));
    EXPECT_EQ(tree.read("LETTER.awp"), "first");
    EXPECT_EQ(tree.read("Folder/Moved.awp"), "second");

    tree.mkdir("d");
    // D: is a directory inside C:'s own tree, so the host itself could do this move; the refusal
    // comes from the differing drive letters.
    dos::init(("C=" + tree.root() + ";D=" + host("d")).c_str(), tree.root().c_str());
    EXPECT_NE(dos::rename("C:\\LETTER.AWP", "D:\\LETTER.AWP"), 0);
    EXPECT_EQ(dos::chdir("FOLDER"), 0);
    EXPECT_NE(dos::rename("\\FOLDER", "\\OTHER"), 0); // the current directory stays put
}

TEST_F(DosFiles, DeleteFilesOnly) {
    tree.write("a.txt", "");
    tree.write("Long File Name.txt", "");
    tree.mkdir("sub");
    EXPECT_NE(dos::unlink("SUB"), 0);
    EXPECT_NE(dos::unlink("NOTHERE.TXT"), 0);
    EXPECT_EQ(dos::unlink("a.TXT"), 0);
    EXPECT_EQ(dos::unlink("LONGFI~1.TXT"), 0); // the host file behind the alias
    EXPECT_EQ(host_names(), strings{"sub"});
    if (!as_ordinary_user()) return;
    tree.write("ro.txt", "");
    ::chmod(host("ro.txt").c_str(), 0444);
    // POSIX lets a file be removed if its directory is writable, whatever the file's own mode, so
    // this refusal has to come from dos::unlink.
    EXPECT_NE(dos::unlink("RO.TXT"), 0); // DOS keeps a read-only file
    EXPECT_TRUE(tree.exists("ro.txt"));
}

TEST_F(DosFiles, TextFilesTranslateLineEnds) {
    std::FILE* f = dos::fopen("bivt.ini", "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%d\n%d\n%s\n", 2, 3, "C:\\");
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(tree.read("bivt.ini"), "2\r\n3\r\nC:\\\r\n");
    EXPECT_EQ(read_dos("BIVT.INI"), "2\n3\nC:\\\n");

    // Any line end reads as one "\n", also across the reader's buffer;
    // Ctrl-Z ends the text.
    const std::string pad(4095, 'a');
    // "w\r\r\n" gives two line ends, a lone "\r" and then a pair. "\x1a" is a literal of its own
    // because a hex escape would also take in the "af" of "after".
    tree.write("mixed.txt", "x\r\ny\rz\nw\r\r\n" + pad + "\r\nb" + "\x1a" + "after");
    EXPECT_EQ(read_dos("MIXED.TXT"), "x\ny\nz\nw\n\n" + pad + "\nb");
    // The "\r" is byte 4096 and the last one: with no byte after it to complete a pair, it still
    // reads as "\n".
    tree.write("crend.txt", pad + "\r");
    EXPECT_EQ(read_dos("CREND.TXT"), pad + "\n");

    std::FILE* b = dos::fopen("raw.bin", "wb");
    ASSERT_NE(b, nullptr);
    std::fputs("a\nb\r\n", b);
    std::fclose(b);
    // Binary mode adds no "\r" to the lone "\n" and leaves the existing pair alone.
    EXPECT_EQ(tree.read("raw.bin"), "a\nb\r\n");

    std::FILE* a = dos::fopen("BIVT.INI", "a");
    ASSERT_NE(a, nullptr);
    std::fputs("4\n", a);
    std::fclose(a);
    EXPECT_EQ(tree.read("bivt.ini"), "2\r\n3\r\nC:\\\r\n4\r\n");

    EXPECT_EQ(dos::fopen("NOTHERE.TXT", "r"), nullptr);
    // The file exists, so it is the mode that is refused.
    EXPECT_EQ(dos::fopen("BIVT.INI", "r+"), nullptr);
    EXPECT_EQ(dos::fopen("bad|name.txt", "w"), nullptr);
    tree.mkdir("sub");
    EXPECT_EQ(dos::fopen("SUB", "w"), nullptr);
    EXPECT_EQ(dos::fopen("SUB", "r"), nullptr);
}

TEST_F(DosFiles, FailedSaveLeavesOldFileIntact) {
    tree.write("bivt.ini", "old contents\r\n");
    ::chmod(host("bivt.ini").c_str(), 0640);
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond 1000 bytes fails instead of killing the test. Only the
    // soft limit is lowered, as a process may raise that again without privilege.
    const rlimit small{1000, RLIM_INFINITY};
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::FILE* f = dos::fopen("BIVT.INI", "w");
    ASSERT_NE(f, nullptr);
    // 500 lines of 25 characters make 12500 bytes even before line ends are translated, far over
    // the limit.
    for (int i = 0; i < 500; ++i)
        std::fputs("a line that will not fit\n", f);
    // The failed save is reported by the close, so the limit must stay in force until then.
    EXPECT_EQ(std::fclose(f), EOF);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(tree.read("bivt.ini"), "old contents\r\n");
    EXPECT_EQ(host_names(), strings{"bivt.ini"}); // no temporary left behind

    // A save that works replaces it and keeps its permissions.
    f = dos::fopen("BIVT.INI", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("new\n", f);
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(tree.read("bivt.ini"), "new\r\n");
    struct stat sb;
    ASSERT_EQ(::stat(host("bivt.ini").c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0640u);
}

TEST_F(DosFiles, HostPaths) {
    tree.mkdir("Work Files");
    tree.write("Work Files/Existing Long.txt", "");
    char buf[256];
    ASSERT_TRUE(dos::host_path("\\WORKFI~1\\EXISTI~1.TXT", buf, sizeof buf));
    EXPECT_EQ(std::string(buf), host("Work Files/Existing Long.txt"));
    // The last part need not exist: it is cut to "NewFileN.tex" with its letter case kept, while
    // the directory alias still resolves to the real host name.
    ASSERT_TRUE(dos::host_path("WORKFI~1\\NewFileName.text", buf, sizeof buf));
    EXPECT_EQ(std::string(buf), host("Work Files/NewFileN.tex"));
    ASSERT_TRUE(dos::host_path("C:\\", buf, sizeof buf));
    EXPECT_EQ(std::string(buf), tree.root());
    EXPECT_FALSE(dos::host_path("WORKFI~1\\a;b.txt", buf, sizeof buf));
    // A missing directory, unlike a missing last part, makes the call fail.
    EXPECT_FALSE(dos::host_path("NOTHERE\\X.TXT", buf, sizeof buf));
    EXPECT_FALSE(dos::host_path("WORKFI~1\\X.TXT", buf, 10)); // does not fit
}

} // namespace
