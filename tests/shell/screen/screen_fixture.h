// SPDX-License-Identifier: MIT
// Shared set-up for the screen toolkit tests: a fresh colour console with
// Screen.page and Screen.save_area in place, and key scripts written as lists.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/pc_test.h"
#include "screen/screen.h"
#include "support/shell_fixture.h"

namespace screen_test {

// A script entry at or above Ext is the extended key Ext + scan code.
constexpr int Ext = 0x100;
constexpr int Enter = 13, Esc = 27;

inline void Feed(std::initializer_list<int> keys) {
    for (int k : keys) {
        if (k >= Ext)
            pc::test::ext(k - Ext);
        else
            pc::test::key(k);
    }
}

// The whole visible page, characters and attributes.
inline std::string Snapshot() {
    return testing_support::screen_snapshot();
}

// Fills the screen with a pattern so that a restore or a shadow shows.
inline void Scribble() {
    pc::window(1, 1, pc::Screen_cols, pc::Screen_rows);
    for (int y = 1; y <= pc::Screen_rows; ++y)
        for (int x = 1; x <= pc::Screen_cols; ++x) {
            unsigned char* cell = Screen.page + ((y - 1) * 80 + x - 1) * 2;
            cell[0] = static_cast<unsigned char>('a' + (x + y) % 26);
            cell[1] = static_cast<unsigned char>(0x10 + (x % 7) + 1);
        }
}

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::fresh_shell(); }
};

} // namespace screen_test
