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
    EXPECT_DOUBLE_EQ(clock.waitBeforeNextFrame(0, 0.001), 0);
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
}

TEST(FrameClock, FramesKeepASixtiethRhythmAndStartAnewWhenFarBehind) {
    const double i = 1.0 / 60;
    FrameClock clock(false, std::nullopt);
    EXPECT_NEAR(clock.waitBeforeNextFrame(10.0, 10.004), i - 0.004, 1e-9);
    // The wait overslept by 2 ms: the next wait is shorter, so starts stay on 10 + k/60.
    EXPECT_NEAR(clock.waitBeforeNextFrame(10.0 + i + 0.002, 10.0 + i + 0.005), i - 0.005, 1e-9);
    // A frame that ran a little long: start the next at once, still on the rhythm.
    EXPECT_DOUBLE_EQ(clock.waitBeforeNextFrame(10.0 + 2 * i, 10.0 + 3 * i + 0.001), 0);
    EXPECT_NEAR(clock.waitBeforeNextFrame(10.0 + 3 * i + 0.001, 10.0 + 3 * i + 0.006), i - 0.006, 1e-9);
    // A stall of half a second: a new rhythm from now, no burst of frames.
    EXPECT_DOUBLE_EQ(clock.waitBeforeNextFrame(10.1, 10.6), 0);
    EXPECT_NEAR(clock.waitBeforeNextFrame(10.6, 10.601), i - 0.001, 1e-9);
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
