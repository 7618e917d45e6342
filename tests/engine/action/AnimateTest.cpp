/*
 * Plays picture sequences on a sprite and checks which picture is visible after a known number of
 * engine steps. The fixture cuts one 40 by 10 texture into four frames of 10 by 10 and puts a
 * sprite into a running scene. Each test starts an action, steps the engine by 1/60 s at a time
 * and asks shown() for the index of the visible picture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/action/Animate.h"
#include "engine/action/Repeat.h"
#include "engine/scene/Sprite.h"
#include "support/EngineHarness.h"

namespace {

// The members depend on their order of declaration: the scene needs the engine, the frames need
// the texture, and the sprite needs the original frame.
class AnimateTest : public ::testing::Test {
protected:
    EngineHarness engine;
    RefPtr<Scene> scene = engine.runScene();
    RefPtr<Texture2D> texture = Texture2D::createWithPixels(40, 10, std::vector<std::uint8_t>(40 * 10 * 4, 255), true);
    std::vector<RefPtr<SpriteFrame>> frames = {frame(0), frame(1), frame(2), frame(3)};
    RefPtr<SpriteFrame> original = frame(0);
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrame(original);

    RefPtr<SpriteFrame> frame(int i) { return SpriteFrame::create(texture, Rect(i * 10.0f, 0, 10, 10)); }
    void SetUp() override { scene->addChild(sprite); }
    // Gives the index of the visible frame, -1 for the sprite's first frame and -2 for none of
    // these. The original has the same texture and rectangle as frames[0], and the loop runs
    // first, so -1 can only come back if the two count as different frames.
    int shown() const {
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (sprite->isFrameDisplayed(frames[i].get())) return static_cast<int>(i);
        return sprite->isFrameDisplayed(original.get()) ? -1 : -2;
    }
};

TEST_F(AnimateTest, ShowsEachFrameForItsDelayAndKeepsTheLast) {
    auto animation = Animation::create(frames, 0.1f);
    sprite->runAction(Animate::create(animation));
    std::vector<int> seen;
    for (int i = 0; i < 30; ++i) {
        engine.step();
        seen.push_back(shown());
    }
    // 6 frames of 1/60 per picture; the first step already counts its time.
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[4], 0);
    // seen[i] is the state after i + 1 steps. Six steps make 0.1 s, and that exact moment already
    // belongs to the next picture.
    EXPECT_EQ(seen[5], 1);
    EXPECT_EQ(seen[11], 2);
    EXPECT_EQ(seen[17], 3);
    EXPECT_EQ(seen[29], 3);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
}

TEST_F(AnimateTest, RestoresTheFormerFrameWhenAsked) {
    auto animation = Animation::create(frames, 0.1f);
    animation->setRestoreOriginalFrame(true);
    sprite->runAction(Animate::create(animation));
    engine.steps(12);
    // Twelve steps are 0.2 s, so the third picture shows; twelve more reach the end at 0.4 s,
    // where the original returns.
    EXPECT_EQ(shown(), 2);
    engine.steps(12);
    EXPECT_EQ(shown(), -1);
}

TEST_F(AnimateTest, LoopsAndForever) {
    auto twice = Animation::create(frames, 0.1f, 2);
    sprite->runAction(Animate::create(twice));
    engine.steps(30);  // 0.5 s: second pass, second picture
    EXPECT_EQ(shown(), 1);
    // That makes 1.5 s in all, well past the 0.8 s that two passes take.
    engine.steps(60);
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);

    auto other = Sprite::createWithSpriteFrame(frame(0));
    scene->addChild(other);
    // A loop count of 0 means endless, so this action must still be running at the end.
    auto forever = Animation::create(frames, 0.1f, 0);
    sprite->runAction(Animate::create(forever));
    other->runAction(RepeatForever::create(Animate::create(Animation::create(frames, 0.1f))));
    // 26 passes of 0.4 s take 10.4 s, and the remaining 0.1 s leads to index 1. Both ways of
    // looping must agree on this, without losing time from pass to pass.
    engine.steps(60 * 10 + 30);  // 10.5 s
    EXPECT_EQ(shown(), 1);
    EXPECT_TRUE(other->isFrameDisplayed(frames[1].get()));
    EXPECT_EQ(sprite->numberOfRunningActions(), 1u);
}

} // namespace
