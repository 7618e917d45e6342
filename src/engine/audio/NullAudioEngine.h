#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"

// One call that reached the audio engine.
struct AudioCall {
    std::string operation;  // the method name, e.g. "playBackgroundMusic"
    int channel = 0;        // music channel, or the effect id for stopEffect; 0 otherwise
    std::string file;
    bool loop = false;
    float volume = 0;
    bool operator==(const AudioCall&) const = default;
};

// Plays nothing, but keeps the channels' state as a real engine would (so isBackgroundMusicPlaying
// answers truthfully) and, when recording, every call in order for tests to assert on.
class NullAudioEngine : public AudioEngine {
public:
    explicit NullAudioEngine(bool recording = true) : recording_(recording) {}

    void preloadEffect(const std::string& file) override;
    int playEffect(const std::string& file) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;

    void preloadBackgroundMusic(int channel, const std::string& file) override;
    void playBackgroundMusic(int channel, const std::string& file, bool loop) override;
    void pauseBackgroundMusic(int channel) override;
    void resumeBackgroundMusic(int channel) override;
    void stopBackgroundMusic(int channel) override;
    void setBackgroundMusicVolume(int channel, float volume) override;
    float backgroundMusicVolume(int channel) const override;
    bool isBackgroundMusicPlaying(int channel) const override;

    const std::vector<AudioCall>& calls() const { return calls_; }
    // Number of recorded calls of this operation (and file, when given).
    int count(const std::string& operation, const std::string& file = {}) const;
    void clear() { calls_.clear(); }
    // The file last played on the channel ("" when none).
    std::string currentMusic(int channel) const;

private:
    struct Channel {
        std::string file;
        bool playing = false;
        bool paused = false;
        float volume = 1;
    };
    void record(const char* operation, int channel = 0, const std::string& file = {}, bool loop = false,
                float volume = 0);
    Channel* channelAt(int channel);
    const Channel* channelAt(int channel) const;

    bool recording_;
    std::vector<AudioCall> calls_;
    std::array<Channel, kMusicChannels> channels_;
    int lastEffectId_ = 0;
};
