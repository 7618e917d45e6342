/*
 * Carries the application through launch, background and foreground, keeps the settings file,
 * hands out game seeds and puts sound behind the two mute switches. Launch loads the settings and
 * installs the handlers for host answers before it starts the bridge and the root scene. A switch
 * change alters statusDic in memory and writes it out at once; playing, pausing and resuming sound
 * consult it when called. Music asked for under mute waits in pendingBgm_ until setBgmMute()
 * starts it. Of the two foreground calls, the first chooses between return and start-over and the
 * second resumes the director.
 */
#include "app/GameApplication.h"

#include <memory>
#include <random>

#include "bridge/BridgeLogText.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/PlistWriter.h"
#include "engine/core/PropertyList.h"
#include "engine/core/String.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "host/HostAnswerRouter.h"
#include "profile/ContentTables.h"

namespace {

std::unique_ptr<GameApplication>& sharedApplication() {
    static std::unique_ptr<GameApplication> application;
    return application;
}

AudioEngine& audio() { return AudioEngine::getInstance(); }

std::string storedToken(const char* key) { return UserDefault::getInstance().getStringForKey(key); }

} // namespace

GameApplication& GameApplication::getInstance() {
    auto& application = sharedApplication();
    if (!application) application.reset(new GameApplication());
    return *application;
}

void GameApplication::reset() {
    // The old object goes first: there is one application object at a time.
    sharedApplication().reset();
    // References taken from getInstance() before this call dangle afterwards, so callers must ask
    // for the object again.
    sharedApplication().reset(new GameApplication());
}

GameApplication::~GameApplication() = default;

Dictionary* GameApplication::configDic() const { return ContentTables::config(); }

void GameApplication::setConfigDic(RefPtr<Dictionary> config) { ContentTables::setConfig(std::move(config)); }

std::uint32_t GameApplication::nextGameSeed() {
    // The service's seed for the game it started, so that it can play the game again.
    std::optional<std::uint32_t>& fromService = GameUserInfo::getInstance().serviceGameSeed;
    // A service seed counts for one game: it is cleared as it is taken, so the next game does not
    // repeat it. It wins over a replay seed, and the replay generator does not advance for it.
    if (fromService) {
        const std::uint32_t seed = *fromService;
        fromService.reset();
        return seed;
    }
    return replayState_ ? systemRandom() : static_cast<std::uint32_t>(Clock::nowSeconds());
}

std::uint32_t GameApplication::systemRandom() {
    if (!replayState_) return std::random_device{}();
    // One step of a 32-bit linear congruential generator, its high half mixed down.
    *replayState_ = *replayState_ * 1664525u + 1013904223u;
    // The stored state stays unmixed; only the result is folded. The lowest bit of such a
    // generator merely alternates, and folding in the high half hides that. From state 0 the step
    // gives 0x3C6EF35F, and 0x3C6EF35F ^ 0x3C6E returns 0x3C6ECF31.
    return *replayState_ ^ (*replayState_ >> 16);
}

// ---------------------------------------------------------------- start-up

bool GameApplication::applicationDidFinishLaunching() {
    Director& director = Director::getInstance();
    director.setAnimationInterval(1.0 / 60);
    isPaused = false;
    keepSceneOnForeground = false;
    initApp();
    // Host answers are handled in the frame loop, never on the host's thread.
    HostAnswerRouter::setMainThreadPoster([](HostAnswerRouter::Task task) {
        Director::getInstance().runOnMainThread(std::move(task));
    });
    HostAnswerRouter::setDeviceTokenReceiver([](const std::string& token) {
        GameApplication::getInstance().didRegisterForRemoteNotificationsWithDeviceToken(token);
    });
    // The transport has to be in place before initKakao() calls into the bridge.
    if (hostTransport_) KakaoNativeExtension::getInstance().setTransport(hostTransport_);
    initKakao();
    Image::setPvrImagesHavePremultipliedAlpha(true);
    RefPtr<Scene> root = rootSceneFactory_ ? rootSceneFactory_() : nullptr;
    if (!root) {
        Log::warning("no root scene to show; an empty scene runs");
        root = Scene::create();
    }
    director.runWithScene(root);
    boardSeed = kTutorialBoardSeed;
    return true;
}

void GameApplication::initApp() {
    selectedItemArray = Array::createWithCapacity(10);
    loadStatus();
    isTutorialPlay = false;
    startBonusItemOn = false;
    hintItemOn = false;
    // Launch runs this before it registers the token receiver, so a token arriving through that
    // receiver survives. A later call of initApp() would drop it until the host hands over
    // another.
    deviceToken.reset();
}

void GameApplication::resetItemSelection(int thunderLevel) {
    auto entry = [](int index, int level) {
        auto item = Dictionary::create();
        item->setInt("itemIndex", index);
        item->setInt("itemLevel", level);
        return item;
    };
    selectedItemArray = Array::createWithCapacity(10);
    selectedItemArray->addObject(entry(6, 0));
    selectedItemArray->addObject(entry(5, thunderLevel));
    startBonusItemOn = hintItemOn = false;
}

void GameApplication::prepareGuestGame() {
    isMiniPlay = true;
    isTutorialPlay = false;
    resetItemSelection(0);
}

void GameApplication::initKakao() {
    KakaoNativeExtension& bridge = KakaoNativeExtension::getInstance();
    // These callbacks only log, and nothing here waits for them. The success callbacks receive no
    // token, so they read the stored one when they run, and it passes through tokenForLog() before
    // it reaches the log.
    bridge.init(
        [] {
            Log::info("onInitComplete");
            Log::info("token : %s", BridgeLogText::tokenForLog(storedToken("refresh_token")));
        },
        [](const std::string& status, const std::string& message) {
            Log::info("onLoginErrorComplete : %s, %s", status.c_str(), message.c_str());
        });
    bridge.tokenListener(
        [] { Log::info("access_token : %s", BridgeLogText::tokenForLog(storedToken("access_token"))); },
        [](const std::string& status, const std::string& message) {
            Log::info("onTokenErrorComplete : %s, %s", status.c_str(), message.c_str());
        });
}

void GameApplication::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token) {
    deviceToken = token;
    Log::info("!!!!!!!!!!!!!!!! Got it  %s", BridgeLogText::tokenForLog(token));
}

// ---------------------------------------------------------------- background and foreground

void GameApplication::applicationWillEnterBackground() {
    NotificationCenter::getInstance().postNotification("EnterBackground");
    Director::getInstance().pause();
}

void GameApplication::applicationDidEnterBackground() {
    // The backend stops drawing frames while the application is in the background.
    backgroundTime = Clock::now();
    // Goes straight to the engine because pauseMusic() would skip the call under mute.
    audio().pauseBackgroundMusic(1);
}

long GameApplication::minutesInBackground() const {
    // Whole minutes, rounded down: 359 seconds give 5 and 360 give 6. A negative difference, as
    // after a clock set back, counts as 0.
    long long seconds = Clock::now().seconds - backgroundTime.seconds;
    return seconds > 0 ? static_cast<long>(seconds / 60) : 0;
}

void GameApplication::applicationWillEnterForeground() {
    // Through the mute rules: a muted player hears nothing after a return.
    resumeBackgroundMusic();
    long minutes = minutesInBackground();
    // A count of 5 posts the notification with the text "5"; a count of 6 starts over unless
    // keepSceneOnForeground is set.
    if (keepSceneOnForeground || minutes < kRestartMinutes) {
        NotificationCenter::getInstance().postNotification("EnterForeground", String::createWithFormat("%ld", minutes));
    } else {
        Log::info("away %ld minutes: starting over", minutes);
        // Also forgets channel 1 music waiting under mute, so a later unmute does not start the
        // abandoned screen's tune.
        stopBackgroundMusic();
        TextureCache::getInstance().removeAllTextures();
        Director& director = Director::getInstance();
        director.popToRootScene();
        if (director.isPaused()) {
            director.resume();
            // A game left in its own pause would otherwise keep isPaused set, and
            // applicationDidEnterForeground() would then pause the music and return early on the
            // root scene.
            isPaused = false;
        }
    }
    // The request holds for one return only; it has to be set again before the next trip to the
    // background.
    keepSceneOnForeground = false;
}

void GameApplication::applicationDidEnterForeground() {
    if (isPaused) {
        // applicationWillEnterForeground() has just resumed the music, so a game in its own pause
        // silences it again and leaves the director paused.
        pauseBackgroundMusic();
        return;
    }
    Director::getInstance().resume();
    resumeBackgroundMusic();
}

// ---------------------------------------------------------------- settings

bool GameApplication::getFxMute() const { return statusDic && statusDic->intForKey("fFxMute") != 0; }

bool GameApplication::getBgmMute() const { return statusDic && statusDic->intForKey("fBgmMute") != 0; }

void GameApplication::setSwitch(const char* key, bool on) {
    if (!statusDic) statusDic = Dictionary::create();
    // Stored as text and read back through intForKey(). The new value counts at once, even if
    // saving it fails.
    statusDic->setText(key, on ? "1" : "0");
    saveStatus();
}

void GameApplication::setFxMute(bool mute) { setSwitch("fFxMute", mute); }

void GameApplication::setBgmMute(bool mute) {
    if (mute) {
        // Has to come before the switch is set: pauseMusic() does nothing once getBgmMute() is
        // true.
        pauseBackgroundMusic();
    } else {
        // Music asked for while muted starts now, on either channel.
        if (pendingBgm_[0].empty()) audio().resumeBackgroundMusic(1);
        for (int channel : {1, 2}) {
            std::string& pending = pendingBgm_[channel - 1];
            if (pending.empty()) continue;
            // The switch is written only at the end and normally still reads as muted here, so
            // playMusic() would just queue the file again; the engine is called directly.
            audio().playBackgroundMusic(channel, pending, true);
            pending.clear();
        }
    }
    setSwitch("fBgmMute", mute);
}

void GameApplication::loadStatus() {
    statusDic = loadPlist(kStatusFile);
    std::string text;
    saveDicToStr(statusDic, text);
    Log::info("status =%s", text.c_str());
}

bool GameApplication::saveStatus() { return savePlist(statusDic, kStatusFile); }

RefPtr<Dictionary> GameApplication::loadPlist(const std::string& name) {
    std::string saved = FileUtils::getInstance().getWritablePath() + name;
    if (FileUtils::isFileExist(saved)) {
        // A saved copy that does not parse falls through to the default, which is written over it
        // if it loads.
        if (auto dictionary = PropertyList::dictionaryFromFile(saved)) return dictionary;
        Log::warning("%s in the writable directory is unreadable; the application's default replaces it",
                     name.c_str());
    }
    std::string fallback = FileUtils::getInstance().fullPathForFilename(name);
    RefPtr<Dictionary> dictionary = fallback.empty() ? nullptr : PropertyList::dictionaryFromFile(fallback);
    if (!dictionary) {
        Log::warning("no default %s among the application's files; settings start empty", name.c_str());
        // Nothing is written in this case, so an unreadable saved file stays where it is until the
        // next save.
        return Dictionary::create();
    }
    savePlist(dictionary, name);
    return dictionary;
}

bool GameApplication::savePlist(const Dictionary* dictionary, const std::string& name) {
    std::string text = PlistWriter::document(dictionary);
    Log::info("%s", text.c_str());
    if (FileUtils::writeText(FileUtils::getInstance().getWritablePath() + name, text)) return true;
    Log::warning("%s could not be written; the change holds for this run only", name.c_str());
    return false;
}

void GameApplication::saveDicToStr(const Dictionary* dictionary, std::string& text) {
    if (dictionary) PlistWriter::appendDictionary(dictionary, text);
}

void GameApplication::saveArrayToStr(const Array* array, std::string& text) {
    if (array) PlistWriter::appendArray(array, text);
}

// ---------------------------------------------------------------- sound

void GameApplication::playEffect(const std::string& file) {
    if (!getFxMute()) audio().playEffect(file);
}

void GameApplication::preloadEffect(const std::string& file) {
    if (!getFxMute()) audio().preloadEffect(file);
}

void GameApplication::stopAllEffect() {
    if (!getFxMute()) audio().stopAllEffects();
}

void GameApplication::preloadBackgroundMusic(const std::string& file) { audio().preloadBackgroundMusic(1, file); }

void GameApplication::preloadBackgroundMusic2(const std::string& file) { audio().preloadBackgroundMusic(2, file); }

void GameApplication::playMusic(int channel, const std::string& file) {
    if (getBgmMute()) {
        // The channel is 1 or 2 and picks slot 0 or 1; another number would index outside the
        // array. A slot holds one name, so two requests under mute leave only the second to start
        // later.
        pendingBgm_[channel - 1] = file;
        return;
    }
    pendingBgm_[channel - 1].clear();
    audio().playBackgroundMusic(channel, file, true);
}

void GameApplication::pauseMusic(int channel) {
    if (!getBgmMute()) audio().pauseBackgroundMusic(channel);
}

void GameApplication::resumeMusic(int channel) {
    if (!getBgmMute()) audio().resumeBackgroundMusic(channel);
}

void GameApplication::stopMusic(int channel) {
    // Clears the waiting name whatever the switch says; otherwise unmuting would start music that
    // had already been stopped.
    pendingBgm_[channel - 1].clear();
    audio().stopBackgroundMusic(channel);
}

void GameApplication::playBackgroundMusic(const std::string& file) { playMusic(1, file); }
void GameApplication::playBackgroundMusic2(const std::string& file) { playMusic(2, file); }
void GameApplication::pauseBackgroundMusic() { pauseMusic(1); }
void GameApplication::resumeBackgroundMusic() { resumeMusic(1); }
void GameApplication::pauseBackgroundMusic2() { pauseMusic(2); }
void GameApplication::resumeBackgroundMusic2() { resumeMusic(2); }
void GameApplication::stopBackgroundMusic() { stopMusic(1); }
void GameApplication::stopBackgroundMusic2() { stopMusic(2); }

void GameApplication::setBackgroundMusicVolume(float volume) { audio().setBackgroundMusicVolume(1, volume); }

bool GameApplication::isBackgroundMusicPlaying() const { return audio().isBackgroundMusicPlaying(1); }
