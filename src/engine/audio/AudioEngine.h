#pragma once

#include <memory>
#include <string>

// The engine's sound: one-shot effects and two independent background-music channels (1 and 2).
// File names are resolved through FileUtils' search paths. A file that cannot be found or decoded
// is logged and stays silent; nothing here fails loudly.
class AudioEngine {
public:
    static constexpr int kMusicChannels = 2;

    virtual ~AudioEngine() = default;

    // The active engine. Until one is installed this is a silent engine that records nothing.
    static AudioEngine& getInstance();
    // Makes `engine` the active one (null restores the silent default) and returns the previous one.
    static std::shared_ptr<AudioEngine> install(std::shared_ptr<AudioEngine> engine);

    virtual void preloadEffect(const std::string& file) = 0;
    // Plays the effect once; returns an id for stopEffect, or 0 when nothing plays.
    virtual int playEffect(const std::string& file) = 0;
    virtual void stopEffect(int id) = 0;
    virtual void stopAllEffects() = 0;

    // Music channels are 1 and 2; any other number is ignored (false / 0 for the queries).
    virtual void preloadBackgroundMusic(int channel, const std::string& file) = 0;
    virtual void playBackgroundMusic(int channel, const std::string& file, bool loop) = 0;
    virtual void pauseBackgroundMusic(int channel) = 0;
    virtual void resumeBackgroundMusic(int channel) = 0;
    // Stops the channel; the loaded music stays cached for the next play.
    virtual void stopBackgroundMusic(int channel) = 0;
    // 0 (silent) .. 1 (full); values outside are clamped.
    virtual void setBackgroundMusicVolume(int channel, float volume) = 0;
    virtual float backgroundMusicVolume(int channel) const = 0;
    // True while the channel plays (not paused, not stopped, not run out).
    virtual bool isBackgroundMusicPlaying(int channel) const = 0;

    static bool isMusicChannel(int channel) { return channel >= 1 && channel <= kMusicChannels; }
    static float clampVolume(float volume);
};
