// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "shell.h"

TEST(Smoke, PanelConstants) {
    EXPECT_EQ(Max_files, 112);
    EXPECT_EQ(Page_lines, 17);
}
