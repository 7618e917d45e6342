#include "main/Program.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

#include "app/GameApplication.h"
#include "app/LogoLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/null/NullBackend.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/sdl/SdlAudioEngine.h"
#include "engine/scene/Scene.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/sdl/SdlWindow.h"
#include "host/desktop/DesktopHostOperations.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "host/desktop/PaymentSheet.h"
#include "main/AutoPlayer.h"
#include "main/BackgroundWork.h"
#include "main/DemoApplication.h"
#include "main/FrameClock.h"
#include "main/MiniPlayLauncher.h"
#include "play/ReplayCheck.h"
#include "play/ReplayShelf.h"
#include "ui/Common.h"

namespace {

// Written by the signal handler and read by the headless poll, so the loop ends between frames and
// the normal teardown still runs.
std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted = true; }

// The screen the game's art is drawn for: a window of another shape shows it between bars instead
// of stretched.
constexpr Size kArtScreen{640, 960};

using Moment = std::chrono::steady_clock::time_point;

// The default end is evaluated at each call, so leaving it out measures up to now.
double secondsSince(Moment start, Moment end = std::chrono::steady_clock::now()) {
    return std::chrono::duration<double>(end - start).count();
}

void waitSeconds(double seconds) {
    // Waits under a millisecond, and negative ones, are skipped, so a late frame goes straight on.
    if (seconds >= 0.001) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string executableDirectory() {
    std::string dir;
    // SDL hands over a buffer that the caller must free, hence the copy; a null result leaves the
    // directory empty.
    if (char* base = SDL_GetBasePath()) {
        dir = base;
        SDL_free(base);
    }
    return dir;
}

} // namespace

std::vector<std::string> Program::resourceDirectories(const std::string& executableDirectory) {
    std::string base = executableDirectory;
    // An empty base gets no slash, which keeps the results relative to the working directory: ""
    // gives "res/", while "/opt/z" gives "/opt/z/res/".
    if (!base.empty() && base.back() != '/') base += '/';
    return {base + "res/", base + "assets/assets/ver1.5/"};
}

void Program::setUpFiles() {
    FileUtils& files = FileUtils::getInstance();
    // Without --data-dir the platform's own writable path stays in force.
    if (!options_.dataDir.empty()) files.setWritablePath(options_.dataDir);
    Log::info("writable directory: %s", files.getWritablePath().c_str());
    for (const std::string& dir : resourceDirectories(executableDirectory())) {
        if (FileUtils::isDirectoryExist(dir)) files.addSearchPath(dir);
        else Log::info("no resources at %s (the built-in fallbacks are used)", dir.c_str());
    }
}

Size Program::framePoints() const {
    return fittedInside({static_cast<float>(options_.windowWidth), static_cast<float>(options_.windowHeight)}, kArtScreen);
}

int Program::run() {
    if (!options_.checkReplayFile.empty()) return runCheck();
    if (!options_.replayFile.empty()) {
        replay_ = GameReplay::load(options_.replayFile);
        if (!replay_) {
            std::fprintf(stderr, "zumblo: %s is not a replay this game can play (see the log)\n", options_.replayFile.c_str());
            return kExitFailure;
        }
    }
    Director::getInstance().setWinSize(framePoints());
    int code = options_.headless ? runHeadless() : runWindowed();
    if (code == kExitOk && !replayMatched_) code = kExitFailure;
    Director::getInstance().reset();
    AudioEngine::install(nullptr);
    service_.reset();
    return code;
}

void Program::startService() {
    GameServiceConnection::trustCertificates(options_.serverCa);
    GameServiceConnection::Settings settings{options_.serverUrl, options_.storeFailure,
                                             FileUtils::getInstance().getWritablePath(), options_.seed};
    startingService_ = std::async(std::launch::async, [settings] { return GameServiceConnection::open(settings); });
}

std::shared_ptr<HostTransport> Program::createHostTransport() {
    if (!startingService_.valid()) startService();
    service_ = startingService_.get();
    // In a window the sandbox store shows its payment sheet before it charges, as a phone's does.
    if (!options_.headless) service_->transport()->setPurchaseConfirmation(PaymentSheet::ask);
    return service_->transport();
}

// The demo check comes first because createApplication installs no host operations under --demo.
void Program::startHost() {
    // As a phone's host does at start: a device that allows push hands its token over.
    if (!options_.demo && HostOperations::getInstance().isPushAllowed()) HostOperations::getInstance().registerPushDevice();
}

Application& Program::createApplication() {
    if (options_.demo) {
        demo_ = std::make_unique<DemoApplication>();
        return *demo_;
    }
    HostOperations::install(std::make_shared<DesktopHostOperations>());
    GameApplication& game = GameApplication::getInstance();
    game.setHostTransport(createHostTransport());
    // The content comes from the asset tree of --server's zumblo-server, or of the server inside
    // this program.
    game.assetServerRoot = options_.serverUrl.empty() ? service_->baseUrl() : options_.serverUrl;
    // The game starts at the splash screen (the bot too); --mini-play goes straight into a guest
    // game, --tutorial into the tutorial's lesson.
    game.setRootSceneFactory([this]() -> RefPtr<Scene> {
        Common::resetShared(Director::getInstance().getWinSize());
        if (replay_) {
            launcher_ = MiniPlayLauncher::create({replay_->seed, true, false, &*replay_});
            return launcher_->scene();
        }
        if (!options_.miniPlay && !options_.tutorial) return LogoLayer::scene();
        // The bot plays one game here: after it nobody is there to press the guest button.
        const bool quitAfterGame = options_.quitAfter.has_value() || options_.autoplay;
        launcher_ = MiniPlayLauncher::create({options_.seed, quitAfterGame, options_.tutorial});
        return launcher_->scene();
    });
    game.setReplaySeed(options_.seed);
    if (options_.autoplay) autoPlayer_ = std::make_unique<AutoPlayer>(options_.seed.value_or(0));
    return game;
}

void Program::startRecording() {
    Director::getInstance().getTouchDispatcher().setObserver([this](TouchDispatcher::Event event, int id, Vec2 point) {
        recorder_.touch(static_cast<GameReplay::Phase>(event), id, point.x, point.y);
    });
    resultLines_.setListener([this](const ResultLines::Line& line) {
        std::optional<GameReplay> replay = recorder_.takeFinished();
        if (!replay) return;
        replay->reported.season = line.season;
        replay->reported.honey = line.honey;
        if (std::string path = ReplayShelf::player().keep(*replay); !path.empty()) Log::info("replay kept in %s", path.c_str());
        // A replay the service was away for goes again once the game is over.
        replayUpload_.sendAgain();
    });
}

bool Program::playReplay(const std::function<Poll()>& poll, const std::function<void(float)>& frame) {
    const GameReplay& replay = *replay_;
    Clock::setFixed({Clock::now().seconds, 0});
    // The launcher enters, then the game's screen: frames of no time, as the game's own screen
    // only starts counting from the frame after it entered.
    for (int i = 0; i < 10 && !ReplayRecorder::playLayerOnScreen(); ++i) frame(0);
    if (!ReplayRecorder::playLayerOnScreen()) {
        Log::error("replay: the game's screen did not start");
        return false;
    }
    std::size_t next = 0;
    const auto started = std::chrono::steady_clock::now();
    double gameTime = 0;
    for (std::uint32_t i = 0; i < replay.steps.size(); ++i) {
        Poll state = poll();
        if (state == Poll::Quit) return true;
        for (; next < replay.touches.size() && replay.touches[next].frame == i; ++next)
            ReplayCheck::deliver(replay.touches[next]);
        const float dt = replay.steps[i];
        Clock::advance(dt);
        frame(dt);
        gameTime += dt;
        // Watching part of a game: it stops there, with no result to compare.
        if (options_.quitAfter && gameTime >= *options_.quitAfter) {
            Clock::useSystemClock();
            Log::info("replay: stopped after %.2f s of game time, as asked", gameTime);
            return true;
        }
        // Watched in a window it runs at the speed it was played.
        if (!options_.headless && !options_.fast) waitSeconds(gameTime - secondsSince(started));
    }
    Clock::useSystemClock();
    // The cost of checking a game, start-up aside (the replay-speed benchmark reads it).
    const double wall = secondsSince(started);
    Log::info("replay: %.2f s of game time played in %.4f s (%.0f times real time)", gameTime, wall,
              wall > 0 ? gameTime / wall : 0.0);
    const GameApplication& app = GameApplication::getInstance();
    const bool played = app.playState >= GameApplication::Playing;
    const ResultLines::Line line{played ? app.playScore : 0, played ? app.maxCombo : 0, app.playState,
                                 static_cast<long>(replay.reported.frameOffset + static_cast<long>(replay.steps.size())),
                                 replay.reported.season, replay.reported.honey};
    std::fputs(ResultLines::format(line).c_str(), stdout);
    std::fflush(stdout);
    const auto& told = replay.reported;
    if (line.score != told.score || line.maxCombo != told.maxCombo || line.state != told.state) {
        Log::warning("replay: the game played from %s ends score=%d maxCombo=%d state=%d, the file says score=%d "
                     "maxCombo=%d state=%d",
                     options_.replayFile.c_str(), line.score, line.maxCombo, line.state, told.score, told.maxCombo,
                     told.state);
        return false;
    }
    return true;
}

void Program::runFrames(const std::function<Poll()>& poll, const std::function<void(float)>& frame) {
    if (replay_) {
        replayMatched_ = playReplay(poll, frame);
        return;
    }
    startRecording();
    FrameClock clock(options_.fast, options_.quitAfter, Director::getInstance().getAnimationInterval());
    // Virtual time: the game's clock readings follow the frames, so touch timings (taps, mashing)
    // and everything timed by the clock repeat from run to run.
    // It starts on a whole second: whatever counts whole seconds (the service's clock, the hearts'
    // countdown) then ticks over at the same frames on every run.
    if (options_.fast) Clock::setFixed({Clock::now().seconds, 0});
    BackgroundWork background(service_ ? service_->transport() : nullptr, BackgroundWork::kMaxWaitSeconds, [this] {
        if (service_) service_->checkWaitingReplays();
    });
    auto started = std::chrono::steady_clock::now();
    auto previous = started;
    while (true) {
        auto frameStart = std::chrono::steady_clock::now();
        Poll state = poll();
        if (state == Poll::Quit) break;
        if (state == Poll::Wait) {
            previous = std::chrono::steady_clock::now();
            continue;
        }
        const auto dt = static_cast<float>(clock.step(secondsSince(previous, frameStart)));
        if (options_.fast) Clock::advance(dt);
        if (autoPlayer_) autoPlayer_->beforeFrame(dt);
        // Also after the bot's touch: what it asked for is answered in this very frame.
        if (options_.fast) background.waitUntilSettled();
        frame(dt);
        recorder_.afterFrame(dt, clock.frames());
        // The service counts the game's score once it has played the replay again.
        if (std::optional<GameReplay> atResult = recorder_.takeAtResult()) replayUpload_.send(*atResult);
        replayUpload_.afterFrame(dt);
        resultLines_.afterFrame(clock.frames());
        previous = frameStart;
        if (clock.finished()) break;
        waitSeconds(clock.waitBeforeNextFrame(secondsSince(started, frameStart), secondsSince(started)));
    }
    double wall = secondsSince(started);
    Log::info("ran %ld frames, %.2f s of game time in %.2f s (%.1f frames per second)", clock.frames(),
              clock.gameTime(), wall, wall > 0 ? clock.frames() / wall : 0.0);
    if (options_.fast) Clock::useSystemClock();
    recorder_.stop();
    resultLines_.finish(clock.frames());
    Director::getInstance().getTouchDispatcher().setObserver(nullptr);
    if (autoPlayer_)
        Log::info("autoplay: %d moves, %d of them on items; %d buttons pressed", autoPlayer_->movesMade(),
                  autoPlayer_->itemsTouched(), autoPlayer_->buttonsPressed());
}

int Program::runCheck() {
    const std::string& file = options_.checkReplayFile;
    std::optional<GameReplay> replay =
        file == "-" ? GameReplay::read(std::cin, "from standard input") : GameReplay::load(file);
    ReplayVerdict verdict;
    if (replay) {
        Director::getInstance().setWinSize(framePoints());
        setUpFiles();
        AudioEngine::install(std::make_shared<NullAudioEngine>(false));
        verdict = ReplayCheck::run(*replay);
        AudioEngine::install(nullptr);
    } else {
        verdict.reason = "not a replay this game can check (see the log)";
    }
    std::fputs(verdict.format().c_str(), stdout);
    std::fflush(stdout);
    return verdict.reached ? kExitOk : kExitFailure;
}

int Program::runHeadless() {
    setUpFiles();
    AudioEngine::install(std::make_shared<NullAudioEngine>(false));
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    NullBackend backend(framePoints());
    if (!backend.launch(createApplication())) {
        Log::error("the application refused to start");
        return kExitFailure;
    }
    startHost();
    runFrames([] { return interrupted || Director::getInstance().isEndRequested() ? Poll::Quit : Poll::Run; },
              [&](float dt) { backend.step(dt); });
    return kExitOk;
}

int Program::runWindowed() {
    // The game service (its store opened, a new player's made, its HTTP server started) needs no
    // window: it starts while the window and its renderer are made, when there is a display.
    const bool serviceFirst = !options_.demo && SdlWindow::displayNamed();
    if (serviceFirst) {
        setUpFiles();
        startService();
    }
    SdlWindow::Options windowOptions;
    windowOptions.pointsWide = options_.windowWidth;
    windowOptions.pointsHigh = options_.windowHeight;
    windowOptions.frameShape = kArtScreen;
    windowOptions.displayScale = 0;  // fit the screen
    windowOptions.vsync = !options_.fast;
    std::string error;
    std::unique_ptr<SdlBackend> backend = SdlBackend::create(windowOptions, &error);
    if (!backend) {
        std::fprintf(stderr, "zumblo: %s; run with --headless to play without a window\n", error.c_str());
        return kExitNoDisplay;
    }
    if (!serviceFirst) setUpFiles();
    // A replay plays from its file alone: the player watches it.
    backend->setPlayerInput(!replay_);
    AudioEngine::install(std::make_shared<SdlAudioEngine>());
    if (!backend->launch(createApplication())) {
        Log::error("the application refused to start");
        return kExitFailure;
    }
    startHost();
    auto poll = [&] {
        backend->pumpEvents();
        if (backend->shouldQuit()) return Poll::Quit;
        if (!backend->isInBackground()) return Poll::Run;
        SDL_WaitEventTimeout(nullptr, 100);  // minimised: no frames until the window comes back
        return Poll::Wait;
    };
    runFrames(poll, [&](float dt) { backend->frame(dt); });
    if (!options_.screenshot.empty()) {
        if (!backend->saveScreenshot(options_.screenshot)) return kExitFailure;
        Log::info("screenshot written to %s", options_.screenshot.c_str());
    }
    return kExitOk;
}
