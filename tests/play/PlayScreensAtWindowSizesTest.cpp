// The play and selection screens with the build's art at each window size: the grey tint over the
// sky multiplies it instead of hiding it, and the timer's cap runs along the whole bottom edge.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/GameApplication.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "play/PlayLayer.h"
#include "play/SelectLayer.h"
#include "social/RankingArt.h"
#include "support/EngineHarness.h"
#include "support/WindowSizes.h"
#include "ui/Common.h"

// Runs each screen test once per window size. The screens are pushed above a base scene, and their
// sprites are measured in window points.
class PlayScreensAtWindowSize : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override {
        harness_ = std::make_unique<EngineHarness>(GetParam().points());
        Common::resetShared(GetParam().points());
        art_ = std::make_unique<RankingArt>();
        // Installing returns the engine that was active before, which TearDown puts back so that
        // later tests do not play into this one.
        previousAudio_ = AudioEngine::install(audio_);
        GameApplication::reset();
        GameApplication::getInstance().isMiniPlay = true;
        // Provides the bottom scene that popScene returns to between screens.
        harness_->runScene();
    }
    void TearDown() override {
        // The director lets go of its scenes first, while the art, audio and harness they may use
        // still exist. The harness goes last because the director belongs to it.
        harness_->director().reset();
        AudioEngine::install(previousAudio_);
        GameApplication::reset();
        art_.reset();
        harness_.reset();
    }
    // The screen once it has entered and built itself (the game does in its second frame).
    Node* enter(RefPtr<Scene> scene) {
        harness_->director().pushScene(scene);
        harness_->steps(2);
        return harness_->director().getRunningScene();
    }
    // The sprite showing the frame among the screen's layers' children.
    static const Sprite* childShowing(const Node* screen, const char* frame) {
        for (const RefPtr<Node>& layer : screen->getChildren())
            for (const RefPtr<Node>& child : layer->getChildren())
                if (RankingArt::shows(child.get(), frame)) return dynamic_cast<const Sprite*>(child.get());
        return nullptr;
    }

    std::unique_ptr<EngineHarness> harness_;
    std::unique_ptr<RankingArt> art_;
    std::shared_ptr<NullAudioEngine> audio_ = std::make_shared<NullAudioEngine>();
    std::shared_ptr<AudioEngine> previousAudio_;
};

INSTANTIATE_TEST_SUITE_P(Windows, PlayScreensAtWindowSize, ::testing::ValuesIn(layoutWindowSizes()), windowSizeName);

TEST_P(PlayScreensAtWindowSize, TheGreyTintOverTheSkyMultipliesIt) {
    const Size points = GetParam().points();
    // Holds functions rather than finished scenes, so the selection screen is not created until
    // the play screen has been popped.
    const std::vector<std::pair<const char*, std::function<RefPtr<Scene>()>>> screens = {
        {"play", [] { return PlayLayer::scene(7); }}, {"selection", [] { return SelectLayer::scene(); }}};
    for (const auto& [name, scene] : screens) {
        SCOPED_TRACE(name);
        Node* layer = enter(scene());
        ASSERT_NE(layer, nullptr);
        const Sprite* tint = childShowing(layer, "screenLockGray.png");
        ASSERT_NE(tint, nullptr);
        EXPECT_EQ(tint->getBlendFunc(), Common::kVeilBlend);
        const Rect box = windowBox(tint);
        // A rectangle that holds two opposite corners holds the whole window. The points lie 1
        // point inside the edges to allow for rounding.
        EXPECT_TRUE(box.containsPoint({1, 1}) && box.containsPoint({points.width - 1, points.height - 1})) << boxText(box);
        // Takes the screen down and steps once, so the next one starts from the base scene.
        harness_->director().popScene();
        harness_->step();
    }
}

TEST_P(PlayScreensAtWindowSize, TheTimerCapRunsAlongTheWholeBottomEdge) {
    Node* play = enter(PlayLayer::scene(7));
    ASSERT_NE(play, nullptr);
    const Sprite* cap = childShowing(play, "timer_animation_cap.png");
    ASSERT_NE(cap, nullptr);
    const Rect box = windowBox(cap);
    EXPECT_NEAR(box.minX(), 0, 0.5f);
    EXPECT_NEAR(box.minY(), 0, 0.5f);
    EXPECT_NEAR(box.maxX(), GetParam().points().width, 0.5f) << boxText(box);
    // The cap may stretch in width but not in height: a cap 20 high at a screen scale of 2 must
    // measure 40.
    EXPECT_NEAR(box.size.height, cap->getContentSize().height * Common::sharedUtil().screenScale(), 0.5f);
}
