// SPDX-License-Identifier: MIT
// The DOS services linked with no back end at all: this program links the
// platform core as a library and nothing above or beside it, so a call from
// the DOS services up into a back end fails to link here. A converter run
// waits through whatever wait is installed, and runs without one.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/pc.h"

namespace {

int waits = 0;

pc::busy_result esc_at_once(int, int) {
    ++waits;
    return pc::busy_result::esc;
}

class DosRunAlone : public ::testing::Test {
  protected:
    void SetUp() override { dos::init("C=/", "/"); }
    void TearDown() override { dos::set_busy_wait(nullptr); }
};

TEST_F(DosRunAlone, AConverterRunsWithNoWaitInstalled) {
    EXPECT_EQ(dos::run("true", nullptr, 0), 0);
    EXPECT_NE(dos::run("false", nullptr, 0), 0);
}

TEST_F(DosRunAlone, TheInstalledWaitIsWhatStopsIt) {
    waits = 0;
    dos::set_busy_wait(esc_at_once);
    EXPECT_EQ(dos::run("yes", nullptr, 0), dos::Run_stopped); // never ends by itself
    EXPECT_GE(waits, 1);
}

} // namespace
