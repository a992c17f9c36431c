#include "support/shell_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testing_support {

namespace {
unsigned char save_buffer[Save_area_bytes];
}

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

void temp_tree::mkdir(const std::string& relative) const { fs::create_directories(path(relative)); }

void temp_tree::write(const std::string& relative, const std::string& content) const {
    std::ofstream out(path(relative), std::ios::binary);
    out << content;
}

bool temp_tree::exists(const std::string& relative) const { return fs::exists(path(relative)); }

std::string temp_tree::read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string sample(const std::string& name) {
    std::ifstream in(std::string(BIVERT_SOURCE_DIR) + "/../shared/testdata/appleworks/" + name,
                     std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void fresh_console(int mode) {
    pc::test::reset(mode);
    Page_start = pc::video_memory(mode == 7 ? 0xB000 : 0xB800, 0);
    Save_area = save_buffer;
}

std::string screen_row(int y, int x1, int x2) { return pc::test::row(y, x1, x2); }

bool on_screen(const std::string& text) {
    for (int y = 1; y <= 25; ++y)
        if (pc::test::row(y).find(text) != std::string::npos) return true;
    return false;
}

} // namespace testing_support
