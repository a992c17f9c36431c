// SPDX-License-Identifier: MIT
#include "support/shell_fixture.h"

namespace testing_support {

namespace {
unsigned char save_buffer[Save_area_bytes];
}

#ifndef BIVERT_RESET_STATE
#error "tests/CMakeLists.txt names the Reset...State of the highest layer a test program links"
#endif

void fresh_shell(int mode) {
    fresh_platform(mode);
    BIVERT_RESET_STATE();
    fresh_console(mode);
}

void fresh_console(int mode) {
    pc::test::reset(mode);
    Screen.page = pc::video_memory(mode == 7 ? 0xB000 : 0xB800, 0);
    Screen.save_area = save_buffer;
}

} // namespace testing_support
