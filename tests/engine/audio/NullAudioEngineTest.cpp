/*
 * Exercises an audio engine that writes down the calls it gets, so that other tests can check what
 * a game asked for. It follows two music channels through play, pause, resume and stop, then tries
 * channel numbers and volumes outside the range. The last test swaps the engine that
 * AudioEngine::getInstance() returns and puts the former one back.
 */
#include <gtest/gtest.h>

#include "engine/audio/NullAudioEngine.h"

TEST(NullAudioEngine, RecordsCallsInOrderAndKeepsChannelsApart) {
    NullAudioEngine audio;
    audio.preloadBackgroundMusic(1, "bgm.mp3");
    audio.playBackgroundMusic(1, "bgm.mp3", true);
    audio.playBackgroundMusic(2, "tick.mp3", false);
    audio.pauseBackgroundMusic(1);
    int id = audio.playEffect("pop.wav");

    EXPECT_FALSE(audio.isBackgroundMusicPlaying(1));
    EXPECT_TRUE(audio.isBackgroundMusicPlaying(2));
    audio.resumeBackgroundMusic(1);
    audio.stopBackgroundMusic(2);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying(1));
    EXPECT_FALSE(audio.isBackgroundMusicPlaying(2));
    EXPECT_EQ(audio.currentMusic(2), "tick.mp3");  // stopping keeps what was loaded

    EXPECT_GT(id, 0);
    // The seven are the preload, two plays, the pause, the effect, the resume and the stop.
    // Queries such as isBackgroundMusicPlaying() leave no entry.
    ASSERT_EQ(audio.calls().size(), 7u);
    EXPECT_EQ(audio.calls()[1], (AudioCall{"playBackgroundMusic", 1, "bgm.mp3", true, 0}));
    EXPECT_EQ(audio.calls()[2], (AudioCall{"playBackgroundMusic", 2, "tick.mp3", false, 0}));
    EXPECT_EQ(audio.count("playEffect", "pop.wav"), 1);
}

TEST(NullAudioEngine, IgnoresUnknownChannelsAndClampsVolume) {
    NullAudioEngine audio;
    audio.playBackgroundMusic(3, "bgm.mp3", true);
    // Channels 1 and 2 exist, so 3 and 0 are the nearest wrong numbers on either side.
    audio.playBackgroundMusic(0, "bgm.mp3", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying(3));
    EXPECT_FALSE(audio.isBackgroundMusicPlaying(0));
    EXPECT_EQ(audio.count("playBackgroundMusic"), 2);  // still recorded for the test's eyes

    audio.setBackgroundMusicVolume(1, 1.5f);
    audio.setBackgroundMusicVolume(2, -1);
    // 1.5 is cut to 1 and -1 is raised to 0, while an unknown channel reads as 0.
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(1), 1);
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(2), 0);
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(3), 0);
}

TEST(AudioEngine, InstallSwapsTheActiveEngineAndNullRestoresASilentOne) {
    auto recorder = std::make_shared<NullAudioEngine>();
    auto previous = AudioEngine::install(recorder);
    AudioEngine::getInstance().playEffect("a.wav");
    EXPECT_EQ(recorder->count("playEffect", "a.wav"), 1);

    AudioEngine::install(nullptr);
    AudioEngine::getInstance().playEffect("b.wav");  // goes to the silent default
    EXPECT_EQ(recorder->count("playEffect"), 1);
    // The active engine is shared by the whole process, so the one that the first install()
    // returned goes back in for the tests that follow.
    AudioEngine::install(previous);
}
