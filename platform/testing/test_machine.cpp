// SPDX-License-Identifier: MIT
// The test back end's machine: reset, the screen read back as cells, the
// bell and the speaker logged, the terminal a no-op.
#include "platform/console/console_internal.h"
#include "platform/pc.h"
#include "platform/pc_test.h"
#include "platform/testing/test_internal.h"

namespace pc::test {
namespace {

int bell_count = 0;
std::vector<tone> tone_log;

const unsigned char* cell(int x, int y) {
    static const unsigned char outside[2] = {0, 0};
    if (x < 1 || x > Screen_cols || y < 1 || y > Screen_rows) return outside;
    return console::visible_page() + ((y - 1) * Screen_cols + x - 1) * 2;
}

} // namespace

void reset(int mode) {
    console::reset(mode);
    detail::reset_script();
    detail::reset_machine();
}

unsigned char ch(int x, int y) {
    return cell(x, y)[0];
}
unsigned char attr(int x, int y) {
    return cell(x, y)[1];
}

std::string row(int y, int x1, int x2) {
    std::string s;
    for (int x = x1; x <= x2; ++x)
        s.push_back(static_cast<char>(ch(x, y)));
    return s;
}

void set_video_page(int page) {
    core::set_active_page(page);
}
int bells() {
    return bell_count;
}
const std::vector<tone>& sounds() {
    return tone_log;
}

namespace detail {
void reset_machine() {
    bell_count = 0;
    tone_log.clear();
}
} // namespace detail

} // namespace pc::test

namespace pc {

void bell() {
    ++test::bell_count;
}
void sound(unsigned hertz) {
    test::tone_log.push_back({test::now_ms(), hertz});
}
void nosound() {
    test::tone_log.push_back({test::now_ms(), 0});
}
void open_terminal() {}
void close_terminal() {}

} // namespace pc
