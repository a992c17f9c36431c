// SPDX-License-Identifier: MIT
#include "support/platform_fixture.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/dos.h"
#include "platform/pc.h"

namespace fs = std::filesystem;

namespace testing_support {

temp_tree::temp_tree() {
    char pattern[] = "/tmp/bivert-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) throw std::runtime_error("mkdtemp failed");
    root_ = made;
}

temp_tree::~temp_tree() {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

void temp_tree::mkdir(const std::string& relative) const {
    fs::create_directories(path(relative));
}

void temp_tree::write(const std::string& relative, const std::string& content) const {
    std::ofstream out(path(relative), std::ios::binary);
    out << content;
}

bool temp_tree::exists(const std::string& relative) const {
    return fs::exists(path(relative));
}

std::string temp_tree::read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

namespace {

bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// True when a file can still be made in `dir`.
bool Writable(const std::string& dir) {
    const std::string probe = dir + "/.lock-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

} // namespace

locked_dir::locked_dir(std::string path) : path_(std::move(path)) {
    immutable_ = SetImmutable(path_, true);
    if (!immutable_) chmodded_ = ::chmod(path_.c_str(), 0555) == 0;
    held_ = (immutable_ || chmodded_) && !Writable(path_);
}

locked_dir::~locked_dir() {
    if (immutable_) SetImmutable(path_, false);
    if (chmodded_) ::chmod(path_.c_str(), 0755);
}

std::string sample(const std::string& name) {
    std::ifstream in(std::string(BIVERT_SOURCE_DIR) + "/tests/data/appleworks/" + name,
                     std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void fresh_platform(int mode) {
    pc::test::reset(mode);
    dos::init();
    dos::set_version(5, 0);
    dos::set_critical_error_handler(nullptr);
}

std::string screen_row(int y, int x1, int x2) {
    return pc::test::row(y, x1, x2);
}

std::string screen_snapshot() {
    std::string cells;
    for (int y = 1; y <= pc::Screen_rows; ++y)
        for (int x = 1; x <= pc::Screen_cols; ++x) {
            cells += static_cast<char>(pc::test::ch(x, y));
            cells += static_cast<char>(pc::test::attr(x, y));
        }
    return cells;
}

bool on_screen(const std::string& text) {
    for (int y = 1; y <= 25; ++y)
        if (pc::test::row(y).find(text) != std::string::npos) return true;
    return false;
}

} // namespace testing_support
