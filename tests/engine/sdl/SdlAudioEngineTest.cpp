/*
 * Exercises the SDL_mixer audio engine with real files and no listener. The fixture writes
 * generated WAV clips into a temporary directory, and tests then start, pause and stop sounds and
 * ask the engine, or the mixer itself, what is playing. Music runs on two numbered channels apart
 * from the effects, and several tests check that neither disturbs the other. A last test, outside
 * the fixture, plays the built MP3 files.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/sdl/SdlAudioEngine.h"

namespace {

// Writes the lowest byte first, as WAV headers require: 8000 in four bytes becomes 40 1F 00 00 in
// hex.
void putLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A mono 8-bit PCM WAV of `seconds` of a square wave, long enough that nothing ends mid-test.
std::vector<std::uint8_t> makeWav(int seconds) {
    // One mono 8-bit sample is one byte, so the sample count also serves as the length of the data
    // in bytes.
    const std::uint32_t rate = 8000, samples = rate * static_cast<std::uint32_t>(seconds);
    std::vector<std::uint8_t> wav;
    for (char c : std::string("RIFF")) wav.push_back(static_cast<std::uint8_t>(c));
    // The RIFF size leaves out its own eight leading bytes: a 44-byte header less 8 is 36, plus
    // the data.
    putLE(wav, 36 + samples, 4);
    for (char c : std::string("WAVEfmt ")) wav.push_back(static_cast<std::uint8_t>(c));
    // Length of the format block, which is the six fields that follow.
    putLE(wav, 16, 4);
    putLE(wav, 1, 2);     // PCM
    putLE(wav, 1, 2);     // mono
    putLE(wav, rate, 4);
    putLE(wav, rate, 4);  // bytes per second
    putLE(wav, 1, 2);     // block align
    putLE(wav, 8, 2);     // bits
    for (char c : std::string("data")) wav.push_back(static_cast<std::uint8_t>(c));
    putLE(wav, samples, 4);
    // Unsigned 8-bit audio rests at 128, so 96 and 160 swing evenly around it. The level changes
    // every 20 samples, giving a 40-sample cycle, or 200 Hz at this rate.
    for (std::uint32_t i = 0; i < samples; ++i) wav.push_back((i / 20) % 2 ? 160 : 96);
    return wav;
}

class SdlAudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("zumblo-audio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        for (const char* name : {"bgm.wav", "bgm2.wav", "pop.wav"})
            ASSERT_TRUE(FileUtils::writeData((dir_ / name).string(), makeWav(20)));
        std::filesystem::create_directories(dir_ / "junk");
        // This file exists but cannot be decoded, which is a different failure from a file that is
        // not there.
        ASSERT_TRUE(FileUtils::writeText((dir_ / "broken.wav").string(), "not a sound at all"));
        ASSERT_TRUE(audio_.isOpen()) << "the mixer must open on the dummy driver";
    }
    // Runs while audio_ still exists, since members are destroyed after TearDown.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
    SdlAudioEngine audio_;
};

} // namespace

TEST_F(SdlAudioEngineTest, TwoMusicChannelsPlayPauseResumeAndStopIndependently) {
    audio_.playBackgroundMusic(1, file("bgm.wav"), true);
    audio_.playBackgroundMusic(2, file("bgm2.wav"), true);
    EXPECT_TRUE(audio_.isBackgroundMusicPlaying(1));
    EXPECT_TRUE(audio_.isBackgroundMusicPlaying(2));
    // Compares chunks by identity, which shows which file a channel carries and not merely that it
    // is busy.
    EXPECT_EQ(audio_.musicChunk(1), audio_.chunkFor(file("bgm.wav")));
    EXPECT_EQ(audio_.musicChunk(2), audio_.chunkFor(file("bgm2.wav")));

    audio_.pauseBackgroundMusic(1);
    EXPECT_FALSE(audio_.isBackgroundMusicPlaying(1));
    EXPECT_TRUE(audio_.isBackgroundMusicPlaying(2));
    audio_.resumeBackgroundMusic(1);
    audio_.stopBackgroundMusic(2);
    EXPECT_TRUE(audio_.isBackgroundMusicPlaying(1));
    EXPECT_FALSE(audio_.isBackgroundMusicPlaying(2));

    // Playing another file on a channel replaces what it carried.
    audio_.playBackgroundMusic(1, file("bgm2.wav"), false);
    // The file differs from the one this channel was resumed with, so a stale chunk would show up
    // here.
    EXPECT_EQ(audio_.musicChunk(1), audio_.chunkFor(file("bgm2.wav")));
}

TEST_F(SdlAudioEngineTest, EffectsNeverTakeTheMusicChannelsAndStopAllLeavesMusicAlone) {
    audio_.playBackgroundMusic(1, file("bgm.wav"), true);
    audio_.playBackgroundMusic(2, file("bgm2.wav"), true);
    audio_.preloadEffect(file("pop.wav"));
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(audio_.playEffect(file("pop.wav")));
    // A started effect gets a positive id; 0 stands for one that did not start.
    for (int id : ids) EXPECT_GT(id, 0);
    EXPECT_EQ(audio_.playingEffects(), 5);
    // Five effects are sounding, and music channel 1 must still hold its own chunk.
    EXPECT_EQ(audio_.musicChunk(1), audio_.chunkFor(file("bgm.wav")));

    audio_.stopEffect(ids[0]);
    EXPECT_EQ(audio_.playingEffects(), 4);
    audio_.stopAllEffects();
    EXPECT_EQ(audio_.playingEffects(), 0);
    EXPECT_TRUE(audio_.isBackgroundMusicPlaying(1));
    EXPECT_TRUE(audio_.isBackgroundMusicPlaying(2));
}

TEST_F(SdlAudioEngineTest, MoreEffectsThanChannelsDropTheExtraOnesQuietly) {
    audio_.playBackgroundMusic(1, file("bgm.wav"), true);
    int played = 0;
    // Adds 1 for each effect that started. Three more are requested than there are channels, and
    // as the clips last 20 seconds none ends in time to free a place.
    for (int i = 0; i < SdlAudioEngine::kEffectChannels + 3; ++i) played += audio_.playEffect(file("pop.wav")) > 0;
    EXPECT_EQ(played, SdlAudioEngine::kEffectChannels);
    EXPECT_TRUE(audio_.isBackgroundMusicPlaying(1));
}

TEST_F(SdlAudioEngineTest, MissingAndBrokenFilesLogOnceAndStaySilent) {
    LogCapture log;
    // Repeating the requests shows that a failure is logged the first time and then stays quiet,
    // so a sound missing from a busy scene cannot flood the log.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(audio_.playEffect(file("absent.wav")), 0);
        audio_.playBackgroundMusic(2, file("broken.wav"), true);
    }
    audio_.playBackgroundMusic(1, "nowhere/at/all.mp3", true);
    EXPECT_FALSE(audio_.isBackgroundMusicPlaying(1));
    EXPECT_FALSE(audio_.isBackgroundMusicPlaying(2));
    EXPECT_EQ(log.count("absent.wav"), 1);
    EXPECT_EQ(log.count("broken.wav"), 1);
    EXPECT_EQ(log.count("nowhere/at/all.mp3"), 1);
}

TEST_F(SdlAudioEngineTest, VolumeReachesTheMixerChannelAndIsClamped) {
    // Set before anything plays, so the volume has to be kept and applied to the music that starts
    // next.
    audio_.setBackgroundMusicVolume(2, 0.5f);
    audio_.playBackgroundMusic(2, file("bgm.wav"), true);
    // A volume of -1 asks the mixer without changing anything. Music channel 2 is mixer channel 1,
    // since the mixer counts from 0.
    EXPECT_EQ(Mix_Volume(1, -1), MIX_MAX_VOLUME / 2);
    // 7 is far above the range and must come out as 1, which is the mixer's maximum.
    audio_.setBackgroundMusicVolume(1, 7);
    EXPECT_FLOAT_EQ(audio_.backgroundMusicVolume(1), 1);
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME);
}

TEST(SdlAudioEngineResources, TheGeneratedMp3SoundsDecodeAndPlay) {
    std::string res = std::string(ZUMBLO_BINARY_DIR) + "/res/";
    // The sounds come from a separate build step, so their absence skips the test instead of
    // failing it.
    if (!FileUtils::isFileExist(res + "sound/menu_bgm.mp3")) GTEST_SKIP() << "the generated sounds are not built";
    // Lets the short names below resolve inside the build's resource directory.
    FileUtils::getInstance().addSearchPath(res, true);
    SdlAudioEngine audio;
    ASSERT_TRUE(audio.isOpen());
    LogCapture log;
    audio.playBackgroundMusic(1, "sound/menu_bgm.mp3", true);
    audio.playBackgroundMusic(2, "sound/bonustime.mp3", true);
    EXPECT_GT(audio.playEffect("sound/click.mp3"), 0);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying(1));
    EXPECT_TRUE(audio.isBackgroundMusicPlaying(2));
    // The message is evaluated only when the check fails, and then at least one line was captured,
    // so front() has something to return.
    EXPECT_FALSE(log.contains("audio:")) << log.lines().front();
}
