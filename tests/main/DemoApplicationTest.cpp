/*
 * Runs the demo application on the null backend and a null audio engine, so its drawing, sound and
 * input can be checked without a window or a sound device. The fixture launches the application
 * and steps one frame; the tests then read the recorded draw commands, send touches or change the
 * application's state through the backend. Expected positions come from a DemoLayout built for the
 * same 640 by 960 size as the backend.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/NullAudioEngine.h"
#include "engine/director/Director.h"
#include "engine/null/NullBackend.h"
#include "engine/platform/Log.h"
#include "main/DemoApplication.h"

namespace {

class DemoApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the launch so that the music the application starts is recorded here.
        // The engine it replaces is kept for TearDown to put back.
        previousAudio_ = AudioEngine::install(audio_);
        ASSERT_TRUE(backend_.launch(app_));
        backend_.step(1.0f / 60);
    }
    void TearDown() override {
        // The director is shared by the whole process, and one test leaves an end request on it.
        Director::getInstance().reset();
        AudioEngine::install(previousAudio_);
    }

    std::shared_ptr<NullAudioEngine> audio_ = std::make_shared<NullAudioEngine>();
    std::shared_ptr<AudioEngine> previousAudio_;
    NullBackend backend_{{640, 960}};
    DemoApplication app_;
    DemoLayout layout_{{640, 960}};
};

} // namespace

TEST_F(DemoApplicationTest, DrawsTheClipWhereTheLayoutSaysAndStartsTheMusic) {
    // The loop alone would pass if nothing were clipped, so the count also demands exactly one
    // scissor.
    int clips = 0;
    for (const DrawCommand& c : backend_.lastFrame().commands()) {
        if (c.kind != DrawKind::PushScissor) continue;
        ++clips;
        EXPECT_NEAR(c.scissor.minX(), layout_.clip.minX(), 0.5f);
        EXPECT_NEAR(c.scissor.minY(), layout_.clip.minY(), 0.5f);
        EXPECT_NEAR(c.scissor.size.width, layout_.clip.size.width, 0.5f);
        EXPECT_NEAR(c.scissor.size.height, layout_.clip.size.height, 0.5f);
    }
    EXPECT_EQ(clips, 1);
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying(1));
}

TEST_F(DemoApplicationTest, TheButtonClicksOnReleaseInside) {
    LogCapture log;
    backend_.touchBegan(layout_.button);
    backend_.touchEnded(layout_.button);
    EXPECT_TRUE(log.contains("demo: button pressed"));
    EXPECT_EQ(audio_->count("playEffect", "sound/click.mp3"), 1);
}

TEST_F(DemoApplicationTest, BackgroundPausesAndTheBackKeyQuits) {
    backend_.enterBackground();
    EXPECT_TRUE(Director::getInstance().isPaused());
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying(1));
    backend_.enterForeground();
    EXPECT_FALSE(Director::getInstance().isPaused());
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying(1));

    EXPECT_FALSE(Director::getInstance().isEndRequested());
    backend_.backKey();
    EXPECT_TRUE(Director::getInstance().isEndRequested());
}
