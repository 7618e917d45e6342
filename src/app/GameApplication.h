#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/core/Ref.h"
#include "engine/director/Application.h"
#include "engine/platform/Clock.h"

class HostTransport;
class Scene;

// The game's application object: the engine calls it at launch and on every move to and from the
// background. It holds the state the screens share for the coming or running game, the local
// settings ("status.plist"), and is the one way every screen plays sound, so the two mute
// switches apply everywhere.
class GameApplication : public Application {
public:
    // The states of one game, as the play screens write them.
    enum PlayState { Entered = 0, BoardDescending = 1, Playing = 2, TimeUp = 3, AfterPlay = 4, Results = 5 };
    static constexpr int kTutorialBoardSeed = 3483;
    // Away this many whole minutes or more, the game starts over at the root scene.
    static constexpr long kRestartMinutes = 6;
    static constexpr const char* kStatusFile = "status.plist";

    using SceneFactory = std::function<RefPtr<Scene>()>;

    static GameApplication& getInstance();
    // Back to the state right after construction (tests, and a start-over).
    static void reset();
    ~GameApplication() override;

    // ---- set by the program before launch
    // The host the service requests go to (the desktop's local service, a test host). Without
    // one the bridge keeps whatever transport it has.
    void setHostTransport(std::shared_ptr<HostTransport> transport) { hostTransport_ = std::move(transport); }
    const std::shared_ptr<HostTransport>& hostTransport() const { return hostTransport_; }
    // Builds the root scene at launch; without one an empty scene runs.
    void setRootSceneFactory(SceneFactory factory) { rootSceneFactory_ = std::move(factory); }
    // The asset server's root address ("http://host:port/"), a setting: the asset update
    // fetches the content below it ("assets/ver1.5/").
    std::string assetServerRoot;
    // A replay seed (the program's --seed): every game's seed and the slot machine's draws then
    // follow from it, so a run repeats. Without one the games are seeded from the clock and the
    // draws come from the system's random source.
    void setReplaySeed(std::optional<std::uint32_t> seed) { replayState_ = seed; }
    // The seed of the game being built.
    std::uint32_t nextGameSeed();
    // A 32-bit value from the system's random source (a replayed one under a replay seed).
    std::uint32_t systemRandom();

    // ---- engine calls
    bool applicationDidFinishLaunching() override;
    void applicationWillEnterBackground() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationDidEnterForeground() override;
    // The host hands over the push-notification device token (the loading screen uploads it).
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);

    // ---- start-up steps
    void initApp();
    void initKakao();

    // ---- shared state
    int playState = Entered;
    int playScore = 0;
    bool isPaused = false;
    bool isTutorialPlay = false;
    bool isMiniPlay = false;
    // The game on screen is played from a replay: its results are shown, never granted or sent.
    bool isReplayPlay = false;
    int boardSeed = kTutorialBoardSeed;
    bool startBonusItemOn = false;
    bool hintItemOn = false;
    int maxCombo = 0;
    RefPtr<Array> selectedItemArray = Array::createWithCapacity(10);
    // What every game carries before any choice: item 6 and the thunder at this level, with no
    // start bonus and no early hints (a guest game carries only this).
    void resetItemSelection(int thunderLevel);
    // A guest game comes next: no account, no tutorial, no choice of items (whatever the last
    // real game carried).
    void prepareGuestGame();
    // The content dictionary ("config.plist"): one copy for the whole game, held by the content
    // readers, so the screens and the profile code always read the same tables.
    Dictionary* configDic() const;
    void setConfigDic(RefPtr<Dictionary> config);
    bool keepSceneOnForeground = false;
    std::optional<std::string> deviceToken;
    RefPtr<Dictionary> statusDic = Dictionary::create();
    // When the application last went to the background.
    TimeValue backgroundTime;

    // ---- settings
    // Mute switches, read from the settings ("fFxMute", "fBgmMute"; absent reads as off).
    bool getFxMute() const;
    bool getBgmMute() const;
    void setFxMute(bool mute);
    // Muting pauses channel 1; unmuting starts the music that waited, else resumes channel 1.
    void setBgmMute(bool mute);
    // Reads "status.plist" from the writable directory, or the application's default (which is
    // then written to the writable directory).
    void loadStatus();
    bool saveStatus();
    bool saveStatusPlist() { return saveStatus(); }
    RefPtr<Dictionary> loadPlist(const std::string& name);
    // Writes the dictionary as the settings format into the writable directory; false (and the
    // change stays in memory) when the file cannot be written.
    bool savePlist(const Dictionary* dictionary, const std::string& name);
    static void saveDicToStr(const Dictionary* dictionary, std::string& text);
    static void saveArrayToStr(const Array* array, std::string& text);

    // ---- sound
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
    void setSwitch(const char* key, bool on);
    // Whole minutes since backgroundTime.
    long minutesInBackground() const;

    std::string pendingBgm_[2];
    std::shared_ptr<HostTransport> hostTransport_;
    SceneFactory rootSceneFactory_;
    std::optional<std::uint32_t> replayState_;
};
