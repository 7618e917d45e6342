/*
 * Plays effects and music as fully decoded chunks on SDL_mixer channels. The constructor opens the
 * mixer or starts a thread that moves to the dummy device; calls that reach the mixer first pass
 * through opened(), which waits for that thread. load() resolves, decodes and caches a file for
 * effects and music alike. Effects take a free unreserved channel and are known by id, while music
 * channels, numbered from 1, map to the reserved mixer channels from 0. Calls are expected from
 * one thread, as the shared state has no lock.
 */
#include "engine/sdl/SdlAudioEngine.h"

#include "engine/sdl/AlsaQuiet.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <thread>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

void SdlAudioEngine::ChunkDeleter::operator()(Mix_Chunk* chunk) const {
    Mix_FreeChunk(chunk);
}

SdlAudioEngine::SdlAudioEngine() {
    AlsaQuiet::install();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::error("audio: no audio device (%s); sound is off", SDL_GetError());
            // open_ stays false, which turns the later mixer calls into no-ops.
            return;
        }
        // Remembered so that the destructor shuts down the subsystem only if it was started here.
        ownsAudioSubsystem_ = true;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // A buffer of 1024 sample frames at 44100 Hz holds about 23 ms of sound.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
        setUpChannels();
        return;
    }
    // No sound card: mix into SDL's dummy device instead, so the game's sound calls behave the same
    // (channels play, pause and end), only silently. Leaving the real driver waits for its device
    // watcher to stop (about a tenth of a second), so that runs beside the first frames; every sound
    // call waits for it first, and nothing else touches audio meanwhile.
    Log::warning("audio: no sound device (%s); playing silently", Mix_GetError());
    // The thread writes open_ and effectIds_ without a lock; this holds because they are read only
    // after opened() has joined it.
    fallback_ = std::thread([this] {
        SDL_AudioQuit();
        if (SDL_AudioInit("dummy") != 0 || Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Log::error("audio: cannot open the mixer (%s); sound is off", Mix_GetError());
            return;
        }
        setUpChannels();
    });
}

void SdlAudioEngine::setUpChannels() {
    open_ = true;
    Mix_AllocateChannels(kMusicChannels + kEffectChannels);
    // Reserved channels are skipped when Mix_PlayChannel picks one itself, so an effect cannot
    // take a music channel.
    Mix_ReserveChannels(kMusicChannels);
    effectIds_.assign(kMusicChannels + kEffectChannels, 0);
}

bool SdlAudioEngine::opened() const {
    // After the join the thread is no longer joinable, so later calls just read open_.
    if (fallback_.joinable()) fallback_.join();
    return open_;
}

// opened() also joins the fallback thread, which must not still be joinable when its member is
// destroyed. Chunks are freed after playback halts and before the mixer closes.
SdlAudioEngine::~SdlAudioEngine() {
    if (opened()) {
        Mix_HaltChannel(-1);
        chunks_.clear();
        Mix_CloseAudio();
    }
    Mix_Quit();
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioEngine::reportOnce(const std::string& file, const std::string& message) {
    // The key is the name as requested, so a file is logged once even if it later fails for
    // another reason.
    if (reported_.insert(file).second) Log::warning("audio: %s: %s", message.c_str(), file.c_str());
}

// The cache keeps ownership, and chunks stay until the destructor, so the returned pointer is
// valid that long. Keying by resolved path lets two names for one file share a chunk. A failed
// decode is not cached: the next call tries again, without a second log line.
Mix_Chunk* SdlAudioEngine::load(const std::string& file) {
    if (!opened() || file.empty()) return nullptr;
    std::string path = FileUtils::getInstance().fullPathForFilename(file);
    if (path.empty() || !FileUtils::isFileExist(path)) {
        reportOnce(file, "sound file not found, staying silent");
        return nullptr;
    }
    if (auto found = chunks_.find(path); found != chunks_.end()) return found->second.get();
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        reportOnce(file, std::string("cannot decode sound (") + Mix_GetError() + "), staying silent");
        return nullptr;
    }
    chunks_.emplace(path, ChunkPtr(chunk));
    return chunk;
}

void SdlAudioEngine::preloadEffect(const std::string& file) {
    load(file);
}

int SdlAudioEngine::playEffect(const std::string& file) {
    Mix_Chunk* chunk = load(file);
    if (!chunk) return 0;
    // Channel -1 asks for the first free unreserved channel, and 0 loops means play once.
    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
        Log::debug("audio: every effect channel is busy, %s dropped", file.c_str());
        return 0;
    }
    // Ids start at 1, leaving 0 to mean that nothing was started.
    effectIds_[channel] = ++lastEffectId_;
    return lastEffectId_;
}

void SdlAudioEngine::stopEffect(int id) {
    if (!opened() || id <= 0) return;
    for (int channel = kMusicChannels; channel < static_cast<int>(effectIds_.size()); ++channel) {
        // An id stays on its channel after the effect ends, until another effect starts there and
        // replaces it. A stale id therefore cannot stop the newer effect.
        if (effectIds_[channel] == id) Mix_HaltChannel(channel);
    }
}

void SdlAudioEngine::stopAllEffects() {
    if (!opened()) return;
    for (int channel = kMusicChannels; channel < static_cast<int>(effectIds_.size()); ++channel)
        Mix_HaltChannel(channel);
}

int SdlAudioEngine::playingEffects() const {
    if (!opened()) return 0;
    int n = 0;
    for (int channel = kMusicChannels; channel < static_cast<int>(effectIds_.size()); ++channel)
        n += Mix_Playing(channel) ? 1 : 0;
    return n;
}

void SdlAudioEngine::preloadBackgroundMusic(int channel, const std::string& file) {
    if (isMusicChannel(channel)) load(file);
}

void SdlAudioEngine::playBackgroundMusic(int channel, const std::string& file, bool loop) {
    if (!opened() || !isMusicChannel(channel)) return;
    int mixer = mixerChannel(channel);
    // Halting before the load means that a missing file leaves silence, not the previous tune.
    Mix_HaltChannel(mixer);
    Mix_Chunk* chunk = load(file);
    if (!chunk) return;
    // Applied at each start because a volume set while the mixer was closed was only stored. A
    // volume of 0.5 gives 64 of 128.
    Mix_Volume(mixer, static_cast<int>(std::lround(volumes_[channel - 1] * MIX_MAX_VOLUME)));
    if (Mix_PlayChannel(mixer, chunk, loop ? -1 : 0) < 0)
        Log::warning("audio: cannot play %s on music channel %d (%s)", file.c_str(), channel, Mix_GetError());
}

void SdlAudioEngine::pauseBackgroundMusic(int channel) {
    if (opened() && isMusicChannel(channel)) Mix_Pause(mixerChannel(channel));
}

void SdlAudioEngine::resumeBackgroundMusic(int channel) {
    if (opened() && isMusicChannel(channel)) Mix_Resume(mixerChannel(channel));
}

void SdlAudioEngine::stopBackgroundMusic(int channel) {
    if (opened() && isMusicChannel(channel)) Mix_HaltChannel(mixerChannel(channel));
}

void SdlAudioEngine::setBackgroundMusicVolume(int channel, float volume) {
    if (!isMusicChannel(channel)) return;
    // Stored even without a mixer, so backgroundMusicVolume() still reads it back.
    volumes_[channel - 1] = clampVolume(volume);
    if (opened()) Mix_Volume(mixerChannel(channel), static_cast<int>(std::lround(volumes_[channel - 1] * MIX_MAX_VOLUME)));
}

float SdlAudioEngine::backgroundMusicVolume(int channel) const {
    return isMusicChannel(channel) ? volumes_[channel - 1] : 0;
}

bool SdlAudioEngine::isBackgroundMusicPlaying(int channel) const {
    if (!opened() || !isMusicChannel(channel)) return false;
    int mixer = mixerChannel(channel);
    // Mix_Playing also counts a paused channel as playing, hence the second test.
    return Mix_Playing(mixer) && !Mix_Paused(mixer);
}

const Mix_Chunk* SdlAudioEngine::musicChunk(int channel) const {
    // The mixer can still return a channel's last chunk after it has finished, so playback is
    // checked first. Paused music still counts.
    if (!opened() || !isMusicChannel(channel) || !Mix_Playing(mixerChannel(channel))) return nullptr;
    return Mix_GetChunk(mixerChannel(channel));
}
