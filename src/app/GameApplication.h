#pragma once

#include <optional>
#include <string>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/core/Ref.h"

// The state the screens share for the coming or running game, and the one way every screen
// plays sound (so the two mute switches of the settings apply everywhere).
class GameApplication {
public:
    // The states of one game, as the play screens write them.
    enum PlayState { Entered = 0, BoardDescending = 1, Playing = 2, TimeUp = 3, AfterPlay = 4, Results = 5 };
    static constexpr int kTutorialBoardSeed = 3483;

    static GameApplication& getInstance();
    // Back to the state right after launch (tests, and a start-over).
    static void reset();

    int playState = Entered;
    int playScore = 0;
    bool isPaused = false;
    bool isTutorialPlay = false;
    bool isMiniPlay = false;
    int boardSeed = kTutorialBoardSeed;
    bool startBonusItemOn = false;
    bool hintItemOn = false;
    int maxCombo = 0;
    RefPtr<Array> selectedItemArray = Array::createWithCapacity(10);
    // The content dictionary ("config.plist"): one copy for the whole game, held by the content
    // readers, so the screens and the profile code always read the same tables.
    Dictionary* configDic() const;
    void setConfigDic(RefPtr<Dictionary> config);
    bool keepSceneOnForeground = false;
    std::optional<std::string> deviceToken;
    RefPtr<Dictionary> statusDic = Dictionary::create();

    // Mute switches, read from the settings ("fFxMute", "fBgmMute"; absent reads as off).
    bool getFxMute() const;
    bool getBgmMute() const;

    // Sound effects: nothing happens while effects are muted.
    void playEffect(const std::string& file);
    void preloadEffect(const std::string& file);
    void stopAllEffect();

    // Music channel 1 (the game's music) and channel 2 (the bonus music).
    void preloadBackgroundMusic(const std::string& file);
    void preloadBackgroundMusic2(const std::string& file);
    // While music is muted the file waits as the pending music of its channel.
    void playBackgroundMusic(const std::string& file);
    void playBackgroundMusic2(const std::string& file);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void pauseBackgroundMusic2();
    void resumeBackgroundMusic2();
    void stopBackgroundMusic();
    void stopBackgroundMusic2();
    void setBackgroundMusicVolume(float volume);
    bool isBackgroundMusicPlaying() const;

    const std::string& pendingBgm() const { return pendingBgm_[0]; }
    const std::string& pendingBgm2() const { return pendingBgm_[1]; }

private:
    GameApplication() = default;
    void playMusic(int channel, const std::string& file);
    void pauseMusic(int channel);
    void resumeMusic(int channel);
    void stopMusic(int channel);

    std::string pendingBgm_[2];
};
