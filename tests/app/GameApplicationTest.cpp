/*
 * Checks the application object from its sound switches to its return from the background. The
 * sound tests use it unlaunched, with just the audio engine replaced, and edit its status
 * dictionary directly. The later groups build on AppFixture, so settings go through real files and
 * the launch through the scripted host. The object is a singleton and is reset around each test;
 * results are read from its fields, the audio engine's call counts, the host's requests and the
 * log.
 */
#include "app/GameApplication.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/AppFixture.h"
#include "engine/core/String.h"
#include "engine/director/Director.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Image.h"
#include "engine/scene/Scene.h"

namespace {

// A light fixture without engine harness or directories, so its tests keep away from whatever
// loads or saves the settings file.
class GameApplicationSound : public ::testing::Test {
protected:
    void SetUp() override {
        GameApplication::reset();
        // install() returns the engine that was active, which TearDown() hands back.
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
    // Fatal when null, because the next line dereferences it.
    ASSERT_TRUE(app().selectedItemArray);
    EXPECT_EQ(app().selectedItemArray->count(), 0u);
    EXPECT_EQ(Application::getInstance(), &app());
    // A value other than the initial one, so the check after the reset can tell a fresh object
    // from the old one.
    app().playScore = 77;
    GameApplication::reset();
    EXPECT_EQ(app().playScore, 0);
    // The base class's instance pointer has to follow to the new object and not stay on the one
    // that was reset.
    EXPECT_EQ(Application::getInstance(), &app());
}

TEST_F(GameApplicationSound, EffectsFollowTheirSwitch) {
    app().playEffect("sound/move.mp3");
    EXPECT_EQ(audio_->count("playEffect", "sound/move.mp3"), 1);
    // Set in the dictionary directly: setFxMute() would also save the settings file, and this
    // fixture has no private directory for it.
    app().statusDic->setText("fFxMute", "1");
    app().playEffect("sound/move.mp3");
    app().preloadEffect("sound/match.mp3");
    app().stopAllEffect();
    // Without a file name the calls for any file are counted; the 1 is the call made before
    // muting.
    EXPECT_EQ(audio_->count("playEffect"), 1);
    EXPECT_EQ(audio_->count("preloadEffect"), 0);
    EXPECT_EQ(audio_->count("stopAllEffects"), 0);
}

TEST_F(GameApplicationSound, MutedMusicWaitsAsPending) {
    app().statusDic->setText("fBgmMute", "1");
    app().playBackgroundMusic("bgm.mp3");
    app().playBackgroundMusic2("bonus.mp3");
    // While muted, pause and resume are kept from the audio engine too, and the waiting tracks
    // stay as they are.
    app().pauseBackgroundMusic();
    app().resumeBackgroundMusic2();
    EXPECT_EQ(audio_->count("playBackgroundMusic"), 0);
    EXPECT_EQ(audio_->count("pauseBackgroundMusic"), 0);
    EXPECT_EQ(audio_->count("resumeBackgroundMusic"), 0);
    EXPECT_EQ(app().pendingBgm(), "bgm.mp3");
    EXPECT_EQ(app().pendingBgm2(), "bonus.mp3");
    // Stopping a channel also forgets its waiting track, which a later unmute would otherwise
    // start.
    app().stopBackgroundMusic2();
    EXPECT_EQ(app().pendingBgm2(), "");
    // Changing the dictionary starts nothing by itself, unlike setBgmMute(false), so the track has
    // to be asked for again. That call plays it and clears the waiting name.
    app().statusDic->setText("fBgmMute", "0");
    app().playBackgroundMusic("bgm.mp3");
    EXPECT_EQ(app().pendingBgm(), "");
    EXPECT_EQ(audio_->currentMusic(1), "bgm.mp3");
    EXPECT_TRUE(app().isBackgroundMusicPlaying());
}

// ---------------------------------------------------------------- settings file

class GameApplicationSettings : public AppFixture {};

TEST_F(GameApplicationSettings, WrittenFileIsThePlainSettingsFormat) {
    writeDefaultStatus(kStatusBothOff);
    app().loadStatus();
    // The default was copied to the writable directory as it is written.
    EXPECT_EQ(FileUtils::readText(savedStatusPath()).value_or(""), kStatusBothOff);

    app().setFxMute(true);
    std::string expected = kStatusBothOff;
    // 18 is the length of the replaced text: 8 for the opening tag, 1 for the digit, 9 for the
    // closing tag. The first match is fFxMute's value.
    expected.replace(expected.find("<string>0</string>"), 18, "<string>1</string>");
    EXPECT_EQ(FileUtils::readText(savedStatusPath()).value_or(""), expected);
    EXPECT_TRUE(app().getFxMute());
    EXPECT_FALSE(app().getBgmMute());

    // A later run reads the writable copy, not the default.
    writeDefaultStatus("not a property list");
    // Drops the switches held in memory. With the default now unreadable, a muted result below can
    // come only from the saved copy.
    GameApplication::reset();
    app().loadStatus();
    EXPECT_TRUE(app().getFxMute());
}

TEST_F(GameApplicationSettings, MissingOrBrokenFilesFallBack) {
    // No default among the application's files: both switches off, nothing written.
    app().loadStatus();
    EXPECT_FALSE(app().getFxMute());
    EXPECT_FALSE(app().getBgmMute());
    EXPECT_FALSE(FileUtils::isFileExist(savedStatusPath()));

    // A broken writable copy gives way to the default.
    writeDefaultStatus(kStatusBothOff);
    // Cut off in the middle of a key, so it can't be parsed.
    FileUtils::writeText(savedStatusPath(), "<plist><dict><key>fFxMute");
    LogCapture log;
    app().loadStatus();
    EXPECT_TRUE(log.contains("unreadable"));
    // The default also replaces the broken file on disk, so the next run reads a good copy.
    EXPECT_EQ(FileUtils::readText(savedStatusPath()).value_or(""), kStatusBothOff);

    // A writable directory that cannot take the file: the switch holds for this run.
    FileUtils::getInstance().setWritablePath(dir_.file("status.plist") + "/sub");
    // The settings path is a regular file by now, so no directory can exist beneath it and the
    // save has to fail.
    app().setBgmMute(true);
    EXPECT_TRUE(app().getBgmMute());
}

TEST_F(GameApplicationSettings, MusicAskedForWhileMutedStartsOnUnmute) {
    app().playBackgroundMusic("sound/menu_bgm.mp3");
    app().setBgmMute(true);
    // Muting pauses the running track and does not stop it, which is what lets the last part of
    // this test resume it.
    EXPECT_EQ(audio_->count("pauseBackgroundMusic"), 1);
    // Starts the counts afresh, so the checks below see only what happens from here on.
    audio_->clear();

    app().playBackgroundMusic("sound/play_bgm.mp3");
    app().playBackgroundMusic2("sound/bonus_bgm.mp3");
    EXPECT_EQ(audio_->count("playBackgroundMusic"), 0);
    app().setBgmMute(false);
    EXPECT_EQ(audio_->currentMusic(1), "sound/play_bgm.mp3");
    EXPECT_EQ(audio_->currentMusic(2), "sound/bonus_bgm.mp3");
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying(1));
    EXPECT_EQ(app().pendingBgm(), "");
    EXPECT_EQ(app().pendingBgm2(), "");
    // Channel 1 starts the track asked for last; the menu track that was paused is replaced, not
    // resumed.
    EXPECT_EQ(audio_->count("resumeBackgroundMusic"), 0);

    // Nothing waiting: unmuting resumes channel 1.
    app().setBgmMute(true);
    audio_->clear();
    app().setBgmMute(false);
    EXPECT_EQ(audio_->count("resumeBackgroundMusic"), 1);
    EXPECT_EQ(audio_->count("playBackgroundMusic"), 0);
}

// ---------------------------------------------------------------- start-up

class GameApplicationLaunch : public AppFixture {};

TEST_F(GameApplicationLaunch, StartUpSendsInitListensForTokensAndRunsTheRoot) {
    writeDefaultStatus(kStatusBothOff);
    // Both tokens, and the two the host sends later, contain the same word, so a single search of
    // the log covers all four.
    UserDefault::getInstance().setStringForKey("access_token", "A-secret");
    UserDefault::getInstance().setStringForKey("refresh_token", "R-secret");
    // Set to the opposite of what the launch must leave, so the check below proves that the launch
    // changed it.
    Image::setPvrImagesHavePremultipliedAlpha(false);
    auto root = Scene::create();
    // Captures from before the launch, so the Init request with its tokens falls within the log
    // check at the end.
    LogCapture log;
    launch(root);

    EXPECT_EQ(harness_.director().getRunningScene(), root.get());
    EXPECT_DOUBLE_EQ(harness_.director().getAnimationInterval(), 1.0 / 60);
    EXPECT_TRUE(Image::pvrImagesHavePremultipliedAlpha());
    EXPECT_EQ(app().boardSeed, 3483);
    EXPECT_EQ(KakaoNativeExtension::getInstance().transport(), host_.get());
    ASSERT_EQ(host().requests().size(), 1u);
    // Compared as exact text, so the order of the keys and the spacing count as well.
    EXPECT_EQ(host().requests()[0],
              "{\"action\":\"Init\", \"access_token\":\"A-secret\", \"refresh_token\":\"R-secret\"}");
    EXPECT_TRUE(FileUtils::isFileExist(savedStatusPath()));

    // Answers wait for the frame loop.
    answer(R"({"action":"Token","result":{"access_token":"A2-secret","refresh_token":"R2-secret"}})");
    // Still the old token: the answer has arrived but no frame has run since.
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("access_token"), "A-secret");
    harness_.step();
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("access_token"), "A2-secret");
    answer(R"({"action":"Init"})");
    harness_.step();
    EXPECT_TRUE(log.contains("onInitComplete"));
    EXPECT_EQ(log.count("secret"), 0);
}

TEST_F(GameApplicationLaunch, DeviceTokenArrivesOnTheMainThreadAndStaysOutOfTheLog) {
    launch();
    LogCapture log;
    HostAnswerRouter::deliverDeviceToken("push-token-123");
    // Delivery only queues the token; the application gets it in the next frame.
    EXPECT_FALSE(app().deviceToken.has_value());
    harness_.step();
    EXPECT_EQ(app().deviceToken, std::optional<std::string>("push-token-123"));
    EXPECT_TRUE(log.contains("Got it"));
    EXPECT_EQ(log.count("push-token-123"), 0);
}

// ---------------------------------------------------------------- background and foreground

class GameApplicationBackground : public AppFixture {
protected:
    // Puts a second scene over the root and starts music, so a test can tell whether a return kept
    // the scene or popped it and what became of the sound. The observers use the fixture as their
    // key, which is how the base TearDown() finds and removes them.
    void SetUp() override {
        AppFixture::SetUp();
        NotificationCenter::getInstance().addObserver(this, "EnterForeground", [this](Ref* object) {
            auto* text = refCast<String>(object);
            foreground.push_back(text ? text->str() : "<none>");
        });
        NotificationCenter::getInstance().addObserver(this, "EnterBackground", [this](Ref*) { ++backgrounds; });
        launch(root_);
        cover_ = Scene::create();
        harness_.director().pushScene(cover_);
        harness_.step();
        app().playBackgroundMusic("sound/menu_bgm.mp3");
    }
    // Moves the clock forward between the two events instead of waiting, then runs a frame so that
    // a scene change asked for on the return takes effect.
    void awayFor(long long seconds) {
        harness_.backend().enterBackground();
        Clock::advance(static_cast<double>(seconds));
        harness_.backend().enterForeground();
        harness_.step();
    }

    RefPtr<Scene> root_ = Scene::create();
    RefPtr<Scene> cover_;
    // The minutes texts posted on return, in order; it stays empty when the return posts none.
    std::vector<std::string> foreground;
    int backgrounds = 0;
};

TEST_F(GameApplicationBackground, ShortAbsencePostsTheMinutesAndKeepsTheScene) {
    // 359 seconds are 5 whole minutes: the 59 are cut off, not rounded up, and the absence stays
    // just under the six-minute limit.
    awayFor(5 * 60 + 59);
    EXPECT_EQ(backgrounds, 1);
    ASSERT_EQ(foreground, std::vector<std::string>{"5"});
    EXPECT_EQ(harness_.director().getRunningScene(), cover_.get());
    EXPECT_FALSE(harness_.director().isPaused());
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying(1));
}

TEST_F(GameApplicationBackground, SixMinutesAwayPopsToTheRootAndClearsThePause) {
    app().isPaused = true;
    harness_.director().pause();
    // Exactly 360 seconds, so the limit itself already counts as a long absence.
    awayFor(6 * 60);
    // A long absence posts no minutes at all; the scenes that might have used them are popped
    // instead.
    EXPECT_TRUE(foreground.empty());
    EXPECT_EQ(harness_.director().sceneCount(), 1u);
    EXPECT_EQ(harness_.director().getRunningScene(), root_.get());
    EXPECT_FALSE(app().isPaused);
    EXPECT_FALSE(harness_.director().isPaused());
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying(1));
}

TEST_F(GameApplicationBackground, KeptSceneAfterTheLoginPostsTenMinutesOnce) {
    app().keepSceneOnForeground = true;
    // Ten minutes would normally pop to the root; the flag keeps the scene and has the minutes
    // posted as after a short absence.
    awayFor(10 * 60);
    EXPECT_EQ(foreground, std::vector<std::string>{"10"});
    // The return uses the flag up, so the next long absence pops to the root again.
    EXPECT_FALSE(app().keepSceneOnForeground);
    EXPECT_EQ(harness_.director().getRunningScene(), cover_.get());
}

TEST_F(GameApplicationBackground, PausedGameStaysPausedAndSilent) {
    // A paused game has both the application's flag and the director's pause set; the return must
    // lift neither.
    app().isPaused = true;
    harness_.director().pause();
    awayFor(60);
    EXPECT_TRUE(harness_.director().isPaused());
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying(1));
}

TEST_F(GameApplicationBackground, MutedPlayerHearsNothingAfterAReturn) {
    app().setBgmMute(true);
    // Muting has made calls of its own; clearing them leaves only those made by the return.
    audio_->clear();
    awayFor(60);
    EXPECT_EQ(audio_->count("resumeBackgroundMusic"), 0);
    EXPECT_EQ(audio_->count("playBackgroundMusic"), 0);
}

}  // namespace
