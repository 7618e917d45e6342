/*
 * Checks the windowless backend that the other tests run on: its draw list, its handling of the
 * background, its clock and its frame counting. Each test builds its own EngineHarness, so the
 * clock and scene start afresh.
 */
#include <gtest/gtest.h>

#include "engine/input/TouchDelegate.h"
#include "engine/scene/LayerColor.h"
#include "support/EngineHarness.h"

namespace {

TEST(NullBackendTest, KeepsTheLastFramesDrawListAndDrawsWhilePaused) {
    EngineHarness engine({320, 480});
    auto scene = engine.runScene();
    auto fill = LayerColor::create({1, 2, 3, 255});
    scene->addChild(fill);
    engine.director().pause();
    engine.step();
    ASSERT_EQ(engine.drawList().commands().size(), 1u);
    // The fill was created without a size, so its far corner at (320, 480) shows that it took the
    // whole view.
    EXPECT_EQ(engine.drawList().commands()[0].vertices[2].position, Vec2(320, 480));
    fill->removeFromParent();
    engine.step();
    EXPECT_TRUE(engine.drawList().empty());
}

TEST(NullBackendTest, GoingToTheBackgroundCancelsTouchesInProgress) {
    EngineHarness engine;
    struct Finger : TouchDelegate {
        int cancelled = 0;
        bool ccTouchBegan(Touch*) override { return true; }
        void ccTouchCancelled(Touch*) override { ++cancelled; }
    } finger;
    engine.director().getTouchDispatcher().addTargetedDelegate(&finger, 0, true);
    engine.touchBegan({5, 5});
    engine.backend().enterBackground();
    EXPECT_EQ(finger.cancelled, 1);
    engine.director().getTouchDispatcher().removeDelegate(&finger);
}

TEST(NullBackendTest, TheClockMovesWithTheFrames) {
    EngineHarness engine({640, 960}, {1000, 0});
    // Starting from 1000 s, 2.5 s of frames lead to 1002 s and 500000 µs. The tolerance of 50 µs
    // absorbs rounding in the summed frame times.
    engine.run(2.5);
    TimeValue now = Clock::now();
    EXPECT_EQ(now.seconds, 1002);
    EXPECT_NEAR(static_cast<double>(now.microseconds), 500000, 50);
}

TEST(NullBackendTest, RunsWholeFramesAndStopsAtEnd) {
    EngineHarness engine;
    EXPECT_EQ(engine.backend().run(1.0, 1.0f / 60), 60u);
    EXPECT_EQ(engine.backend().run(0.25, 0.1f), 3u);  // 0.1, 0.1, then the 0.05 left
    engine.director().end();
    // Once the director has ended, run returns without a single frame.
    EXPECT_EQ(engine.backend().run(1.0, 0.1f), 0u);
}

} // namespace
