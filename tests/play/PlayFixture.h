#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/GameApplication.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/director/Director.h"
#include "engine/platform/NotificationCenter.h"
#include "play/PlayLayer.h"
#include "profile/ContentTables.h"
#include "support/EngineHarness.h"
#include "support/TestContent.h"
#include "ui/Common.h"

// A guest game pushed over a root scene on a 640 x 960 headless window, with a recording audio
// engine and content for one king, one weapon and the doctor (no pictures: placeholders draw).
class PlayFixture : public ::testing::Test {
protected:

    void SetUp() override {
        harness_ = std::make_unique<EngineHarness>(Size{640, 960});
        Common::resetShared({640, 960});
        previousAudio_ = AudioEngine::install(audio_);
        GameApplication::reset();
        app().setConfigDic(content());
        app().isMiniPlay = true;
        root_ = harness_->runScene();
    }
    void TearDown() override {
        harness_->director().reset();
        AudioEngine::install(previousAudio_);
        app().setConfigDic(Dictionary::create());
        GameApplication::reset();
    }

    static GameApplication& app() { return GameApplication::getInstance(); }

    static RefPtr<Dictionary> content() {
        auto config = TestContent::withKingWeaponAndDoctor();
        config->setObject(Array::create(), "itemArray");
        return config;
    }

    // Pushes the game and lets it enter.
    PlayLayer& start(std::uint32_t seed = 7) {
        harness_->director().pushScene(PlayLayer::scene(seed));
        harness_->step(0);
        play_ = dynamic_cast<PlayLayer*>(harness_->director().getRunningScene()->getChildByTag(PlayLayer::kTag));
        return *play_;
    }
    // Runs frames until the state is reached (or the time runs out).
    bool runUntilState(int state, double limit = 120) {
        for (double t = 0; t < limit; t += EngineHarness::kFrame) {
            if (app().playState == state) return true;
            harness_->step();
        }
        return app().playState == state;
    }
    PlayLayer& startPlaying(std::uint32_t seed = 7) {
        start(seed);
        EXPECT_TRUE(runUntilState(GameApplication::Playing, 10));
        return *play_;
    }

    std::unique_ptr<EngineHarness> harness_;
    std::shared_ptr<NullAudioEngine> audio_ = std::make_shared<NullAudioEngine>();
    std::shared_ptr<AudioEngine> previousAudio_;
    RefPtr<Scene> root_;
    PlayLayer* play_ = nullptr;
};
