/*
 * Plays the game in this process against a game service it opens itself, one beforeFrame call per
 * frame. The constructor replaces process-wide state (paths, user defaults, audio, clock and, from
 * the splash, the host), and the destructor restores or resets it, so two of these must not live
 * at once. application() gives the backend a root scene factory; from then on beforeFrame moves
 * the clock, launcher, held tap, bot and background work, in that order.
 */
#include "AutoplayGame.h"

#include "BuildTree.h"
#include "app/GameApplication.h"
#include "app/LogoLayer.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/director/Director.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "host/HostAnswerRouter.h"
#include "host/HostOperations.h"
#include "host/desktop/DesktopHostOperations.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "main/BackgroundWork.h"
#include "main/GameServiceConnection.h"
#include "profile/ContentTables.h"
#include "ui/Common.h"

// The current paths are read in the initializer list because the body overwrites them.
AutoplayGame::AutoplayGame(std::uint32_t seed, Start start)
    : savedWritablePath_(FileUtils::getInstance().getWritablePath()),
      savedSearchPaths_(FileUtils::getInstance().searchPaths()),
      bot_(seed),
      seed_(seed),
      start_(start) {
    FileUtils::getInstance().setWritablePath(dir_.path() + "/");
    FileUtils::getInstance().setSearchPaths(BuildTree::searchPaths());
    UserDefault::getInstance().reset();
    AudioEngine::install(std::make_shared<NullAudioEngine>(false));
    if (start_ == Start::Splash) savedHost_ = HostOperations::install(std::make_shared<DesktopHostOperations>());
    service_ = GameServiceConnection::open({"", "", FileUtils::getInstance().getWritablePath(), {}});
    // Built after the service because it takes the service's transport.
    if (start_ == Start::Splash) background_ = std::make_unique<BackgroundWork>(service_->transport());
    // Virtual time, as --fast: clock readings follow the frames.
    Clock::setFixed(Clock::now());
}

AutoplayGame::~AutoplayGame() {
    // Taken down users first: the scenes, then the launcher and the background work, and only then
    // the service whose transport they were set up with.
    Director::getInstance().reset();
    launcher_ = nullptr;
    background_.reset();
    service_.reset();
    KakaoNativeExtension::getInstance().setTransport(nullptr);
    KakaoNativeExtension::getInstance().reset();
    HostAnswerRouter::setMainThreadPoster({});
    ContentTables::setConfig(nullptr);
    GameApplication::reset();
    AudioEngine::install(nullptr);
    if (start_ == Start::Splash) HostOperations::install(savedHost_);
    Clock::useSystemClock();
    UserDefault::getInstance().reset();
    FileUtils::getInstance().setSearchPaths(savedSearchPaths_);
    FileUtils::getInstance().setWritablePath(savedWritablePath_);
}

Application& AutoplayGame::application() {
    GameApplication::reset();
    GameApplication& game = GameApplication::getInstance();
    game.setHostTransport(service_->transport());
    game.assetServerRoot = service_->baseUrl();
    // The factory captures this object, which must therefore outlive the application's launch.
    game.setRootSceneFactory([this]() -> RefPtr<Scene> {
        Common::resetShared(Director::getInstance().getWinSize());
        if (start_ == Start::Splash) return LogoLayer::scene();
        launcher_ = MiniPlayLauncher::create({seed_, false, false});
        return launcher_->scene();
    });
    return game;
}

void AutoplayGame::beforeFrame() {
    Clock::advance(kFrameSeconds);
    // The launcher's scene alone is left once a game has popped (a push shows at once).
    if (launcher_ && launcher_->gamesStarted() > gamesFinished_ && Director::getInstance().sceneCount() == 1) {
        // Counting the finish makes the two counts equal again, so one popped game is not counted
        // twice.
        ++gamesFinished_;
        launcher_->miniPlay();
    }
    // tap() sets the count to 0, so the first two calls hold the finger down and the third lifts
    // it.
    if (pressed_ && ++pressedFrames_ > 2) {
        Director::getInstance().getTouchDispatcher().touchEnded(AutoPlayer::kFinger, *pressed_);
        pressed_.reset();
    }
    if (botPlaying_) bot_.beforeFrame(kFrameSeconds);
    // As under --fast: the service's answers and downloads arrive in the next frame.
    if (background_) background_->waitUntilSettled();
}

void AutoplayGame::tap(Vec2 point) {
    Director::getInstance().getTouchDispatcher().touchBegan(AutoPlayer::kFinger, point);
    pressed_ = point;
    pressedFrames_ = 0;
}
