// SPDX-License-Identifier: MIT
// Image writers never lose an update: two writers on one image take turns
// through its lock, a writer gives up after a while rather than waiting for
// ever, an image another program rewrote meanwhile is not replaced, and the
// working copies of shells that are gone are removed, nothing else; and
// the copy holds every byte of the image, whatever the host's file system
// and the image's size and holes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "disks/edit/working_copy.h"
#include "disks/write.h"
#include "support/edit_hooks.h"
#include "support/platform_fixture.h"
#include "support/prodos_check.h"
#include "support/test_files.h"

namespace {

using testing_support::file_bytes;

using bytes = std::vector<unsigned char>;

// Writes `b` into the file at `path` in place, as an emulator saves an image.
void save_in_place(const std::string& path, const bytes& b) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    ::close(fd);
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

disk::write_result add(const std::string& image, const std::string& name, const bytes& data) {
    disk::prodos_edit ed;
    disk::write_result r = ed.begin(image);
    if (r == disk::write_result::ok) r = ed.add_file(disk::root_key(ed.view()), {name}, data);
    return r == disk::write_result::ok ? ed.commit() : r;
}

std::vector<std::string> files_of(const std::string& image) {
    disk::open_result r;
    auto im = disk::open(image, r);
    std::vector<disk::entry> es;
    bool damaged = false;
    std::vector<std::string> out;
    if (im && disk::list(*im, disk::root_key(*im), es, damaged))
        for (const disk::entry& e : es)
            out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

pid_t gone_pid() {
    const pid_t p = ::fork();
    if (p == 0) ::_exit(0);
    ::waitpid(p, nullptr, 0);
    return p;
}

class ImageWriters : public ::testing::Test {
  protected:
    void SetUp() override {
        image = tree.path("work.po");
        ASSERT_EQ(disk::format_prodos(image, 1600, "WORK"), disk::write_result::ok);
    }
    testing_support::stand_in_hooks hooks;
    testing_support::temp_tree tree;
    std::string image;
};

TEST_F(ImageWriters, WritersOnOneImageAtOnceAllGetTheirFileIn) {
    // Four processes started together, each adding a file of its own.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> kids;
    for (int i = 0; i < 4; ++i) {
        const pid_t p = ::fork();
        if (p == 0) {
            ::close(go[1]);
            char c;
            [[maybe_unused]] ssize_t n = ::read(go[0], &c, 1); // the start, for all at once
            const bytes data(3000 + 512 * i, static_cast<unsigned char>('a' + i));
            ::_exit(add(image, "FILE" + std::to_string(i), data) == disk::write_result::ok ? 0 : 1);
        }
        kids.push_back(p);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t p : kids) {
        int status = 0;
        ::waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(files_of(image), (std::vector<std::string>{"FILE0", "FILE1", "FILE2", "FILE3"}));
    disk::open_result r;
    auto im = disk::open(image, r);
    ASSERT_TRUE(im);
    EXPECT_TRUE(prodos_check::check(*im).empty());
    EXPECT_EQ(names_in(tree.root()), std::vector<std::string>{"work.po"});
}

TEST_F(ImageWriters, AWriterWaitsForTheLockAWhileThenGivesUp) {
    const bytes before = file_bytes(image);
    // Another shell in the middle of its own write holds the image's lock.
    const int held = ::open(image.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &fl), 0);
    hooks.wait_ms = 100;
    EXPECT_EQ(add(image, "LATE", bytes(10, 1)), disk::write_result::busy);
    EXPECT_EQ(file_bytes(image), before);
    EXPECT_EQ(names_in(tree.root()), std::vector<std::string>{"work.po"});
    // Let go while we wait: the write goes in.
    hooks.wait_ms = 5000;
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::usleep(200 * 1000);
        ::_exit(0); // its copy of the descriptor shares the lock; it goes with both
    }
    ::close(held);
    EXPECT_EQ(add(image, "LATE", bytes(10, 1)), disk::write_result::ok);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(files_of(image), std::vector<std::string>{"LATE"});
}

// The other writer renamed its new image over the one we waited for: the
// lock we got is on a file nobody reads any more, so we take the new one's.
TEST_F(ImageWriters, AWriterThatWaitedWritesOnTheImageTheOtherLeft) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(ready[0]);
        static int signal_fd;
        signal_fd = ready[1];
        hooks.before = [](const std::string&) {
            [[maybe_unused]] ssize_t n = ::write(signal_fd, "x", 1);
            ::usleep(300 * 1000); // the second writer is waiting now
        };
        ::_exit(add(image, "FIRST", bytes(700, 1)) == disk::write_result::ok ? 0 : 1);
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(add(image, "SECOND", bytes(900, 2)), disk::write_result::ok);
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(files_of(image), (std::vector<std::string>{"FIRST", "SECOND"}));
}

// While we waited for the lock, the other writer put a DOS 3.3 image in
// the ProDOS one's place: it is not edited as the ProDOS volume we found.
TEST_F(ImageWriters, AnImageOfAnotherKindPutInPlaceWhileWeWaitedIsNotWritten) {
    const std::string dos = tree.path("dos.do");
    std::filesystem::copy_file(testing_support::data_path("images/simple-sparse.do"), dos);
    const bytes dos_bytes = file_bytes(dos);
    const int held = ::open(image.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &fl), 0);
    const pid_t waiter = ::fork();
    if (waiter == 0) {
        ::close(held); // the lock stays with the parent's descriptor
        ::_exit(add(image, "LATE", bytes(10, 1)) == disk::write_result::read_only ? 0 : 1);
    }
    ::usleep(200 * 1000); // the waiter is waiting now
    ASSERT_EQ(::rename(dos.c_str(), image.c_str()), 0);
    ::close(held);
    int status = 0;
    ASSERT_EQ(::waitpid(waiter, &status, 0), waiter);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(file_bytes(image), dos_bytes);
    EXPECT_EQ(names_in(tree.root()), std::vector<std::string>{"work.po"});
}

TEST_F(ImageWriters, AnImageRewrittenBeforeTheRenameIsLeftAsTheOtherProgramLeftIt) {
    // The emulator's save: the image with a file of its own.
    const std::string other = tree.path("other.po");
    std::filesystem::copy_file(image, other);
    ASSERT_EQ(add(other, "EMULATED", bytes(600, 7)), disk::write_result::ok);
    static bytes saved;
    saved = file_bytes(other);
    std::filesystem::remove(other);
    hooks.before = [](const std::string& path) { save_in_place(path, saved); };
    EXPECT_EQ(add(image, "MINE", bytes(600, 8)), disk::write_result::changed);
    EXPECT_EQ(file_bytes(image), saved);
    EXPECT_EQ(names_in(tree.root()), std::vector<std::string>{"work.po"});
}

TEST_F(ImageWriters, OnlyWorkingCopiesOfShellsThatAreGoneAreSwept) {
    const std::string dead = std::to_string(gone_pid());
    const std::string live = std::to_string(::getppid());
    tree.write(".work.po.bivert-" + dead + "-a1b2c3", "left by a killed shell");
    tree.write(".work.po.bivert-" + live + "-d4e5f6", "a live shell's");
    tree.write(".other.po.bivert-" + dead + "-g7h8i9", "another image's");
    tree.write(".work.po.bivert-" + dead + "-toolong", "not our name");
    tree.write("elsewhere", "kept");
    std::filesystem::create_symlink(tree.path("elsewhere"),
                                    tree.path(".work.po.bivert-" + dead + "-linked"));
    std::vector<std::string> kept = {".other.po.bivert-" + dead + "-g7h8i9",
                                     ".work.po.bivert-" + dead + "-linked",
                                     ".work.po.bivert-" + dead + "-toolong",
                                     ".work.po.bivert-" + live + "-d4e5f6",
                                     "elsewhere",
                                     "work.po"};
    std::sort(kept.begin(), kept.end());
    // Opened by a new start...
    disk::sweep_working_copies(image);
    EXPECT_EQ(names_in(tree.root()), kept);
    // ...or by a write.
    tree.write(".work.po.bivert-" + dead + "-j1k2l3", "left by a killed shell");
    EXPECT_EQ(add(image, "NEW", bytes(5, 5)), disk::write_result::ok);
    EXPECT_EQ(names_in(tree.root()), kept);
    EXPECT_EQ(tree.read("elsewhere"), "kept");

    // An image whose name fills a whole name: the name of its copy is cut,
    // and still known for that image's.
    const std::string long_image = tree.path(std::string(NAME_MAX - 3, 'w') + ".po");
    std::filesystem::copy_file(image, long_image);
    EXPECT_EQ(add(long_image, "NEW2", bytes(5, 5)), disk::write_result::ok);
    const std::string tail = ".bivert-" + dead + "-p7q8r9";
    const std::string cut = "." + std::string(NAME_MAX - 1 - tail.size(), 'w') + tail;
    tree.write(cut, "left");
    disk::sweep_working_copies(long_image);
    EXPECT_FALSE(tree.exists(cut));
}

// An image large enough to be copied straight to the disk whose size is no
// whole number of pages (4097 blocks), with bytes in its free blocks up to the last and a hole
// in the middle, on the disk and in memory (tmpfs): the edit changes the
// blocks it writes and nothing else, and a file size limit is reported as
// the host's own reason with the image as it was.
TEST(ImageCopies, AnImageComesThroughItsWorkingCopyWhole) {
    testing_support::temp_tree tree;
    std::vector<std::string> dirs = {tree.root()};
    char shm[] = "/dev/shm/bivert-test-XXXXXX";
    const bool in_memory = ::mkdtemp(shm) != nullptr;
    const std::unique_ptr<char, void (*)(char*)> gone(in_memory ? shm : nullptr, [](char* dir) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    if (in_memory) dirs.push_back(shm);
    for (const std::string& dir : dirs) {
        SCOPED_TRACE(dir);
        const std::string image = dir + "/odd.po";
        constexpr unsigned Blocks = 4097, Free_from = 64;
        ASSERT_EQ(disk::format_prodos(image, Blocks, "ODD"), disk::write_result::ok);
        bytes b = file_bytes(image);
        for (std::size_t at = Free_from * 512; at < b.size(); ++at)
            b[at] = static_cast<unsigned char>(at * 7 + 1);
        testing_support::write_file(image, b);
        const int fd = ::open(image.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 256 << 10, 256 << 10),
                  0);
        ::close(fd);
        const bytes before = file_bytes(image);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlim_t half = before.size() / 2;
            const rlimit limit{half, half};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const bool refused =
                add(image, "LIMITED", bytes(3000, 2)) == disk::write_result::io_error;
            ::_exit(refused && errno == EFBIG ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(file_bytes(image) == before);
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"odd.po"});

        ASSERT_EQ(add(image, "TEN.K", bytes(10 * 1024, 'x')), disk::write_result::ok);
        const bytes after = file_bytes(image);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t at = Free_from * 512; at < after.size(); at += 512) {
            EXPECT_EQ(std::memcmp(after.data() + at, before.data() + at, 512), 0)
                << "block " << at / 512 << " changed";
        }
        EXPECT_EQ(files_of(image), std::vector<std::string>{"TEN.K"});
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"odd.po"});
        std::filesystem::remove(image);
    }
}

} // namespace
