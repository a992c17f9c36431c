// SPDX-License-Identifier: MIT
// The test back end: virtual time, due events, extended keys, shift flags,
// and a used-up script failing instead of hanging.
#include <gtest/gtest.h>

#include "platform/pc.h"
#include "platform/pc_test.h"

namespace {

class TestBackend : public ::testing::Test {
  protected:
    void SetUp() override { pc::test::reset(); }
};

TEST_F(TestBackend, DelayAndClockRunOnVirtualTime) {
    EXPECT_EQ(pc::clock(), 0);
    pc::delay(1000);
    EXPECT_EQ(pc::test::now_ms(), 1000);
    EXPECT_EQ(pc::clock(), 18);
    pc::delay(9000);
    EXPECT_EQ(pc::clock(), 182);
    EXPECT_EQ(pc::test::presents(), 2u);
}

TEST_F(TestBackend, EventsFallDueAfterThePreviousOneWasTaken) {
    pc::test::key('a', 100);
    pc::test::key('b', 50);
    EXPECT_EQ(pc::test::pending(), 2u);
    EXPECT_EQ(pc::getch(), 'a'); // getch jumps to the event
    EXPECT_EQ(pc::test::now_ms(), 100);
    pc::delay(200);
    EXPECT_EQ(pc::kbhit(), 1); // 'b' was due at 150
    EXPECT_EQ(pc::getch(), 'b');
    EXPECT_EQ(pc::test::now_ms(), 300);
    EXPECT_EQ(pc::test::pending(), 0u);
}

TEST_F(TestBackend, KbhitAdvancesOneMillisecondUntilDue) {
    pc::test::key(13, 5);
    int polls = 0;
    while (!pc::kbhit())
        ++polls;
    EXPECT_EQ(polls, 5);
    EXPECT_EQ(pc::test::now_ms(), 5);
    EXPECT_EQ(pc::kbhit(), 1); // still waiting: kbhit does not take it
    EXPECT_EQ(pc::getch(), 13);
}

TEST_F(TestBackend, IdleWaitsForTheNextTickOrAnEarlierEvent) {
    pc::test::key('k', 30);
    pc::idle();
    EXPECT_EQ(pc::test::now_ms(), 30); // the key falls due before the tick
    pc::idle();                        // a key waits: no wait at all
    EXPECT_EQ(pc::test::now_ms(), 30);
    EXPECT_EQ(pc::getch(), 'k');
    pc::test::key('l', 1000);
    pc::idle();
    EXPECT_EQ(pc::test::now_ms(), 55); // the first tick of 18.2 a second
    EXPECT_EQ(pc::clock(), 1);
    EXPECT_EQ(pc::test::presents(), 4u); // three idles and the getch
}

TEST_F(TestBackend, ExtendedKeyIsZeroThenScanCode) {
    pc::test::ext(pc::scan::F5, 10);
    pc::test::text("ok");
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_EQ(pc::test::pending(), 2u);
    EXPECT_EQ(pc::kbhit(), 1);
    EXPECT_EQ(pc::getch(), pc::scan::F5);
    EXPECT_EQ(pc::getch(), 'o');
    EXPECT_EQ(pc::getch(), 'k');
    EXPECT_EQ(pc::test::now_ms(), 10);
}

TEST_F(TestBackend, ShiftFlagsChangeWhenDue) {
    pc::test::shift(pc::Shift_alt, 100);
    pc::test::key('x', 50);
    pc::test::shift(0, 20);
    EXPECT_EQ(pc::shift_flags(), 0);
    pc::delay(99);
    EXPECT_EQ(pc::shift_flags(), 0);
    pc::delay(1);
    EXPECT_EQ(pc::shift_flags(), pc::Shift_alt);
    EXPECT_EQ(pc::getch(), 'x');
    EXPECT_EQ(pc::test::now_ms(), 150);
    for (int i = 0; i < 19; ++i)
        pc::kbhit();
    EXPECT_EQ(pc::shift_flags(), pc::Shift_alt);
    pc::kbhit();
    EXPECT_EQ(pc::shift_flags(), 0);
}

TEST_F(TestBackend, UsedUpScriptThrowsInsteadOfHanging) {
    EXPECT_THROW(pc::getch(), pc::test::script_exhausted);

    pc::test::shift(pc::Shift_alt, 30); // a shift change is no key
    EXPECT_THROW(pc::getch(), pc::test::script_exhausted);
    EXPECT_EQ(pc::shift_flags(), pc::Shift_alt);

    pc::test::set_idle_limit(50);
    pc::delay(1000); // time before the idle poll starts does not count
    int polls = 0;
    EXPECT_THROW(
        for (;;) {
            pc::kbhit();
            ASSERT_LT(++polls, 1000);
        },
        pc::test::script_exhausted);
    EXPECT_EQ(polls, 51);
}

TEST_F(TestBackend, BellAndSpeakerAreLoggedAndResetClearsAll) {
    pc::putch(7);
    pc::cputs("\a\a");
    EXPECT_EQ(pc::test::bells(), 3);
    pc::sound(440);
    pc::delay(20);
    pc::nosound();
    ASSERT_EQ(pc::test::sounds().size(), 2u);
    EXPECT_EQ(pc::test::sounds()[1].at_ms, 20);
    EXPECT_EQ(pc::test::sounds()[0].hertz, 440u);
    EXPECT_EQ(pc::test::sounds()[1].hertz, 0u);

    pc::test::key('q', 5);
    pc::cputs("left over");
    pc::test::reset();
    EXPECT_EQ(pc::test::bells(), 0);
    EXPECT_TRUE(pc::test::sounds().empty());
    EXPECT_EQ(pc::test::pending(), 0u);
    EXPECT_EQ(pc::test::now_ms(), 0);
    EXPECT_EQ(pc::test::presents(), 0u);
    EXPECT_EQ(pc::test::row(1, 1, 9), "         ");
}

} // namespace
