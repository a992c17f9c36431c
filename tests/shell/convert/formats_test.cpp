// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "shell.h"

namespace {

// Every default must be one of its source's allowed targets.
template <std::size_t Rows, std::size_t Cols>
bool Allowed(const std::int16_t (&can)[Rows][Cols], int src, int dst) {
    for (std::size_t k = 0; k < Cols && can[src][k] != -1; ++k)
        if (can[src][k] == dst) return true;
    return false;
}

} // namespace

TEST(FormatTables, DefaultsAreAllowedTargets) {
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Allowed(L2R_can, i, L2R_default[i])) << i;
    for (int j = 0; j < 5; ++j)
        EXPECT_TRUE(Allowed(R2L_can, j, R2L_default[j])) << j;
    EXPECT_STREQ(Right_ext[L2R_default[2]], "wp"); // awp -> wp
    EXPECT_STREQ(Left_ext[R2L_default[2]], "gwp"); // txt -> gwp
}

TEST(FormatTables, OnlyAwpAndTxtConvertInThisEdition) {
    EXPECT_TRUE(PairPermitted(0, 2, 2));
    EXPECT_TRUE(PairPermitted(1, 2, 2));
    EXPECT_FALSE(PairPermitted(0, 2, 4)); // awp -> wp
    EXPECT_FALSE(PairPermitted(1, 2, 3)); // txt -> gwp
    EXPECT_FALSE(PairPermitted(0, 0, 0)); // adb -> dbf
    for (int i = 0; i < 4; ++i) {         // every permitted pair is an allowed one
        if (PairPermitted(0, i, 2)) {
            EXPECT_TRUE(Allowed(L2R_can, i, 2));
        }
    }
}
