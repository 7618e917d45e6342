#include <gtest/gtest.h>

#include "main/FrameClock.h"

TEST(FrameClock, FastRunsStepOneIntervalAndStopAtTheExactFrame) {
    FrameClock clock(true, 1.0);
    int frames = 0;
    while (!clock.finished()) {
        EXPECT_DOUBLE_EQ(clock.step(0.5), 1.0 / 60);  // wall time does not matter
        ++frames;
    }
    EXPECT_EQ(frames, 60);
    EXPECT_DOUBLE_EQ(clock.gameTime(), 1.0);
    EXPECT_DOUBLE_EQ(clock.waitAfterFrame(0.001), 0);
}

TEST(FrameClock, NormalRunsFollowTheWallClockWithStallsCut) {
    FrameClock clock(false, 1.0);
    EXPECT_DOUBLE_EQ(clock.step(0), 1.0 / 60);  // the first frame has no previous one
    EXPECT_DOUBLE_EQ(clock.step(0.02), 0.02);
    EXPECT_DOUBLE_EQ(clock.step(5), FrameClock::kMaxStep);
    EXPECT_DOUBLE_EQ(clock.step(-1), 0);
    EXPECT_FALSE(clock.finished());
    clock.step(0.25);
    clock.step(0.25);
    clock.step(0.25);
    EXPECT_TRUE(clock.finished());
    EXPECT_NEAR(clock.waitAfterFrame(0.004), 1.0 / 60 - 0.004, 1e-12);
    EXPECT_DOUBLE_EQ(clock.waitAfterFrame(0.1), 0);
}

TEST(FrameClock, QuitAfterZeroStillRunsOneFrameAndNoLimitRunsOn) {
    FrameClock once(true, 0.0);
    EXPECT_FALSE(once.finished());
    once.step(0);
    EXPECT_TRUE(once.finished());

    FrameClock endless(true, std::nullopt);
    for (int i = 0; i < 1000; ++i) endless.step(0);
    EXPECT_FALSE(endless.finished());
    EXPECT_EQ(endless.frames(), 1000);
}
