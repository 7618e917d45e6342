#include "app/GameApplication.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/NullAudioEngine.h"

namespace {

class GameApplicationSound : public ::testing::Test {
protected:
    void SetUp() override {
        GameApplication::reset();
        previous_ = AudioEngine::install(audio_);
    }
    void TearDown() override {
        AudioEngine::install(previous_);
        GameApplication::reset();
    }
    GameApplication& app() { return GameApplication::getInstance(); }
    std::shared_ptr<NullAudioEngine> audio_ = std::make_shared<NullAudioEngine>();
    std::shared_ptr<AudioEngine> previous_;
};

TEST_F(GameApplicationSound, LaunchState) {
    EXPECT_EQ(app().playState, 0);
    EXPECT_EQ(app().boardSeed, 3483);
    EXPECT_FALSE(app().isPaused);
    EXPECT_FALSE(app().isTutorialPlay);
    EXPECT_FALSE(app().deviceToken.has_value());
    ASSERT_TRUE(app().selectedItemArray);
    EXPECT_EQ(app().selectedItemArray->count(), 0u);
    app().playScore = 77;
    GameApplication::reset();
    EXPECT_EQ(app().playScore, 0);
}

TEST_F(GameApplicationSound, EffectsFollowTheirSwitch) {
    app().playEffect("sound/move.mp3");
    EXPECT_EQ(audio_->count("playEffect", "sound/move.mp3"), 1);
    app().statusDic->setText("fFxMute", "1");
    app().playEffect("sound/move.mp3");
    app().preloadEffect("sound/match.mp3");
    EXPECT_EQ(audio_->count("playEffect"), 1);
    EXPECT_EQ(audio_->count("preloadEffect"), 0);
}

TEST_F(GameApplicationSound, MutedMusicWaitsAsPending) {
    app().statusDic->setText("fBgmMute", "1");
    app().playBackgroundMusic("bgm.mp3");
    app().playBackgroundMusic2("bonus.mp3");
    EXPECT_EQ(audio_->count("playBackgroundMusic"), 0);
    EXPECT_EQ(app().pendingBgm(), "bgm.mp3");
    EXPECT_EQ(app().pendingBgm2(), "bonus.mp3");
    app().stopBackgroundMusic2();
    EXPECT_EQ(app().pendingBgm2(), "");
    app().statusDic->setText("fBgmMute", "0");
    app().playBackgroundMusic("bgm.mp3");
    EXPECT_EQ(app().pendingBgm(), "");
    EXPECT_EQ(audio_->currentMusic(1), "bgm.mp3");
    EXPECT_TRUE(app().isBackgroundMusicPlaying());
}

}  // namespace
