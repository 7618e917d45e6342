/*
 * Holds the process-wide engine in one shared pointer that install swaps and getInstance
 * dereferences, so it must not become null.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio/NullAudioEngine.h"

namespace {

std::shared_ptr<AudioEngine>& active() {
    static std::shared_ptr<AudioEngine> engine = std::make_shared<NullAudioEngine>(false);
    return engine;
}

} // namespace

AudioEngine& AudioEngine::getInstance() {
    return *active();
}

std::shared_ptr<AudioEngine> AudioEngine::install(std::shared_ptr<AudioEngine> engine) {
    if (!engine) engine = std::make_shared<NullAudioEngine>(false);
    return std::exchange(active(), std::move(engine));
}

float AudioEngine::clampVolume(float volume) {
    // Tested first because clamp's comparisons are false for NaN and would let it through.
    if (std::isnan(volume)) return 0;
    return std::clamp(volume, 0.0f, 1.0f);
}
