#include "app/GameApplication.h"

#include <memory>

#include "engine/audio/AudioEngine.h"
#include "profile/ContentTables.h"

namespace {
std::unique_ptr<GameApplication>& sharedApplication() {
    static std::unique_ptr<GameApplication> application;
    return application;
}
}  // namespace

GameApplication& GameApplication::getInstance() {
    auto& application = sharedApplication();
    if (!application) application.reset(new GameApplication());
    return *application;
}

void GameApplication::reset() { sharedApplication().reset(new GameApplication()); }

Dictionary* GameApplication::configDic() const { return ContentTables::config(); }

void GameApplication::setConfigDic(RefPtr<Dictionary> config) { ContentTables::setConfig(std::move(config)); }

bool GameApplication::getFxMute() const { return statusDic && statusDic->intForKey("fFxMute") != 0; }

bool GameApplication::getBgmMute() const { return statusDic && statusDic->intForKey("fBgmMute") != 0; }

void GameApplication::playEffect(const std::string& file) {
    if (!getFxMute()) AudioEngine::getInstance().playEffect(file);
}

void GameApplication::preloadEffect(const std::string& file) {
    if (!getFxMute()) AudioEngine::getInstance().preloadEffect(file);
}

void GameApplication::stopAllEffect() {
    if (!getFxMute()) AudioEngine::getInstance().stopAllEffects();
}

void GameApplication::preloadBackgroundMusic(const std::string& file) {
    AudioEngine::getInstance().preloadBackgroundMusic(1, file);
}

void GameApplication::preloadBackgroundMusic2(const std::string& file) {
    AudioEngine::getInstance().preloadBackgroundMusic(2, file);
}

void GameApplication::playMusic(int channel, const std::string& file) {
    if (getBgmMute()) {
        pendingBgm_[channel - 1] = file;
        return;
    }
    pendingBgm_[channel - 1].clear();
    AudioEngine::getInstance().playBackgroundMusic(channel, file, true);
}

void GameApplication::pauseMusic(int channel) {
    if (!getBgmMute()) AudioEngine::getInstance().pauseBackgroundMusic(channel);
}

void GameApplication::resumeMusic(int channel) {
    if (!getBgmMute()) AudioEngine::getInstance().resumeBackgroundMusic(channel);
}

void GameApplication::stopMusic(int channel) {
    pendingBgm_[channel - 1].clear();
    AudioEngine::getInstance().stopBackgroundMusic(channel);
}

void GameApplication::playBackgroundMusic(const std::string& file) { playMusic(1, file); }
void GameApplication::playBackgroundMusic2(const std::string& file) { playMusic(2, file); }
void GameApplication::pauseBackgroundMusic() { pauseMusic(1); }
void GameApplication::resumeBackgroundMusic() { resumeMusic(1); }
void GameApplication::pauseBackgroundMusic2() { pauseMusic(2); }
void GameApplication::resumeBackgroundMusic2() { resumeMusic(2); }
void GameApplication::stopBackgroundMusic() { stopMusic(1); }
void GameApplication::stopBackgroundMusic2() { stopMusic(2); }

void GameApplication::setBackgroundMusicVolume(float volume) {
    AudioEngine::getInstance().setBackgroundMusicVolume(1, volume);
}

bool GameApplication::isBackgroundMusicPlaying() const {
    return AudioEngine::getInstance().isBackgroundMusicPlaying(1);
}
