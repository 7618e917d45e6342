/*
 * Simulates audio by updating a small state per music channel, without producing sound. The
 * commands are logged first and then applied, so calls with an invalid channel number are still
 * logged although they change nothing. The const queries read the state and are not logged.
 */
#include "engine/audio/NullAudioEngine.h"

#include <algorithm>

void NullAudioEngine::record(const char* operation, int channel, const std::string& file, bool loop, float volume) {
    if (recording_) calls_.push_back(AudioCall{operation, channel, file, loop, volume});
}

NullAudioEngine::Channel* NullAudioEngine::channelAt(int channel) {
    // Channels count from 1 and the array from 0; null tells callers to ignore the number.
    return isMusicChannel(channel) ? &channels_[channel - 1] : nullptr;
}

const NullAudioEngine::Channel* NullAudioEngine::channelAt(int channel) const {
    return isMusicChannel(channel) ? &channels_[channel - 1] : nullptr;
}

void NullAudioEngine::preloadEffect(const std::string& file) {
    record("preloadEffect", 0, file);
}

int NullAudioEngine::playEffect(const std::string& file) {
    record("playEffect", 0, file);
    // Ids start at 1, since 0 means that nothing plays. An empty name uses up no id.
    return file.empty() ? 0 : ++lastEffectId_;
}

void NullAudioEngine::stopEffect(int id) {
    record("stopEffect", id);
}

void NullAudioEngine::stopAllEffects() {
    record("stopAllEffects");
}

void NullAudioEngine::preloadBackgroundMusic(int channel, const std::string& file) {
    record("preloadBackgroundMusic", channel, file);
}

void NullAudioEngine::playBackgroundMusic(int channel, const std::string& file, bool loop) {
    record("playBackgroundMusic", channel, file, loop);
    if (Channel* c = channelAt(channel)) {
        c->file = file;
        // An empty name leaves the channel silent but still replaces the previous file. The volume
        // carries over from one piece to the next.
        c->playing = !file.empty();
        c->paused = false;
    }
}

void NullAudioEngine::pauseBackgroundMusic(int channel) {
    record("pauseBackgroundMusic", channel);
    // A stopped channel cannot become paused.
    if (Channel* c = channelAt(channel); c && c->playing) c->paused = true;
}

void NullAudioEngine::resumeBackgroundMusic(int channel) {
    record("resumeBackgroundMusic", channel);
    // Clears the pause alone, so resuming a stopped channel does not start it.
    if (Channel* c = channelAt(channel)) c->paused = false;
}

void NullAudioEngine::stopBackgroundMusic(int channel) {
    record("stopBackgroundMusic", channel);
    if (Channel* c = channelAt(channel)) {
        // The file name stays, so currentMusic still reports it after a stop.
        c->playing = false;
        c->paused = false;
    }
}

void NullAudioEngine::setBackgroundMusicVolume(int channel, float volume) {
    // The log keeps the volume as requested while the channel stores the clamped one: 1.5 is
    // logged as 1.5 and stored as 1.
    record("setBackgroundMusicVolume", channel, {}, false, volume);
    if (Channel* c = channelAt(channel)) c->volume = clampVolume(volume);
}

float NullAudioEngine::backgroundMusicVolume(int channel) const {
    const Channel* c = channelAt(channel);
    return c ? c->volume : 0;
}

bool NullAudioEngine::isBackgroundMusicPlaying(int channel) const {
    const Channel* c = channelAt(channel);
    return c && c->playing && !c->paused;
}

int NullAudioEngine::count(const std::string& operation, const std::string& file) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const AudioCall& c) {
        // An empty file matches every call of the operation, so calls made with an empty name
        // cannot be counted separately.
        return c.operation == operation && (file.empty() || c.file == file);
    }));
}

std::string NullAudioEngine::currentMusic(int channel) const {
    const Channel* c = channelAt(channel);
    return c ? c->file : std::string();
}
