#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"

struct Mix_Chunk;

// Sound on SDL2_mixer. The mixer has a single music stream, which cannot carry two independent
// channels, so both music channels are decoded chunks looping on their own reserved mixing
// channels (0 and 1); effects take the remaining channels. When the audio device cannot be
// opened every call is a silent no-op.
class SdlAudioEngine : public AudioEngine {
public:
    static constexpr int kEffectChannels = 16;

    SdlAudioEngine();
    ~SdlAudioEngine() override;
    SdlAudioEngine(const SdlAudioEngine&) = delete;
    SdlAudioEngine& operator=(const SdlAudioEngine&) = delete;

    bool isOpen() const { return opened(); }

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

    // Number of effects sounding right now (music excluded).
    int playingEffects() const;
    // The decoded sound the music channel is carrying, or null.
    const Mix_Chunk* musicChunk(int channel) const;
    // The decoded, cached sound of a file (loading it on first use), or null when it is missing.
    const Mix_Chunk* chunkFor(const std::string& file) { return load(file); }

private:
    struct ChunkDeleter {
        void operator()(Mix_Chunk* chunk) const;
    };
    using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

    void setUpChannels();
    // Whether sound plays (silently on the dummy device included), once the fallback to it is done.
    bool opened() const;
    Mix_Chunk* load(const std::string& file);
    void reportOnce(const std::string& file, const std::string& message);
    static int mixerChannel(int musicChannel) { return musicChannel - 1; }

    bool open_ = false;
    mutable std::thread fallback_;  // moving to the dummy device, when there is no sound card
    bool ownsAudioSubsystem_ = false;
    std::map<std::string, ChunkPtr> chunks_;   // by resolved path
    std::set<std::string> reported_;           // files already logged as unusable
    std::vector<int> effectIds_;               // id of the effect last started on each mixing channel
    float volumes_[kMusicChannels] = {1, 1};
    int lastEffectId_ = 0;
};
