/*
 * Drives the game one display frame at a time and turns host calls into work for the game thread.
 * Input and life cycle calls queue a closure under a mutex. The frame call launches the game on
 * first use, works out the time step, runs the queue, then steps the bot, the backend and the
 * replay recorder in that order. The host time and engine time kept from the latest frame let a
 * touch's host time be converted to engine time.
 */
#include "host/jni/JniGameLoop.h"

#include <algorithm>

#include "app/GameApplication.h"
#include "app/LogoLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/director/Director.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "host/jni/JniHostOperations.h"
#include "ui/Common.h"

namespace {

Size windowOf(const JniGameLoop::Settings& settings) {
    return {static_cast<float>(settings.pointsWide), static_cast<float>(settings.pointsHigh)};
}

} // namespace

// The window size is read from settings_, not from the parameter, which has been moved from by
// then; settings_ must therefore stay declared before backend_.
JniGameLoop::JniGameLoop(Settings settings, std::shared_ptr<JniHostOperations> host)
    : settings_(std::move(settings)), host_(std::move(host)), backend_(windowOf(settings_)) {}

JniGameLoop::~JniGameLoop() {
    if (settings_.virtualClock) Clock::useSystemClock();
    // The observer captures this object and the dispatcher belongs to a singleton that outlives
    // it, so it has to be cleared here.
    Director::getInstance().getTouchDispatcher().setObserver(nullptr);
    Director::getInstance().reset();
    AudioEngine::install(nullptr);
}

void JniGameLoop::post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(work));
}

void JniGameLoop::runPosted() {
    std::vector<std::function<void()>> work;
    {
        // The lock covers only the swap. A task or the bot may call post() again without
        // deadlocking on the mutex, and what it adds waits for the next frame.
        std::lock_guard<std::mutex> lock(mutex_);
        work.swap(posted_);
    }
    for (auto& task : work) task();
}

bool JniGameLoop::launch() {
    // Set before anything can fail, so a refused launch is not tried again: later frames stop at
    // failed_.
    launched_ = true;
    Director::getInstance().setWinSize(windowOf(settings_));
    FileUtils& files = FileUtils::getInstance();
    if (!settings_.writableDirectory.empty()) files.setWritablePath(settings_.writableDirectory);
    for (const std::string& dir : settings_.resourceDirectories) {
        if (FileUtils::isDirectoryExist(dir)) files.addSearchPath(dir);
        else Log::warning("no resources at %s", dir.c_str());
    }
    AudioEngine::install(std::make_shared<NullAudioEngine>(false));
    GameApplication& game = GameApplication::getInstance();
    game.assetServerRoot = settings_.assetServerRoot;
    game.setRootSceneFactory([] {
        Common::resetShared(Director::getInstance().getWinSize());
        return LogoLayer::scene();
    });
    if (!backend_.launch(game)) {
        Log::error("the application refused to start");
        failed_ = true;
    }
    Director::getInstance().getTouchDispatcher().setObserver([this](TouchDispatcher::Event event, int id, Vec2 point) {
        // The event's number is passed on unchanged, so both enums must give the same phase the
        // same value.
        recorder_.touch(static_cast<GameReplay::Phase>(event), id, point.x, point.y);
    });
    return !failed_;
}

bool JniGameLoop::frame(long long frameTimeNanos) {
    if (!launched_) {
        // The clock is fixed before the launch, so the launch already runs on virtual time,
        // starting at a whole second.
        if (settings_.virtualClock) Clock::setFixed({Clock::now().seconds, 0});
        if (!launch()) return false;
    }
    if (failed_) return false;
    double dt = Director::getInstance().getAnimationInterval();
    // The first frame has no predecessor and keeps the animation interval. After that a gap of
    // 16,000,000 ns gives 0.016 s, a gap of 2 s is cut to 0.25 s, and a time that runs backwards
    // gives 0.
    if (lastFrameNanos_)
        dt = std::clamp(static_cast<double>(frameTimeNanos - *lastFrameNanos_) / 1e9, 0.0, kLongestFrameSeconds);
    lastFrameNanos_ = frameTimeNanos;
    if (settings_.virtualClock) {
        background_.waitUntilSettled();
        Clock::advance(dt);
    }
    // Taken after the clock has advanced and before the posted work runs, because queued touches
    // are converted with this value and lastFrameNanos_ as a pair.
    lastFrameEngineSeconds_ = Clock::now().toSeconds();
    runPosted();
    if (bot_) bot_->beforeFrame(static_cast<float>(dt));
    backend_.step(static_cast<float>(dt));
    // Comes after the posted touches and the step, so the recorder has seen this frame's touches
    // before the frame is closed; the first frame is number 1.
    recorder_.afterFrame(static_cast<float>(dt), ++frames_);
    if (std::optional<GameReplay> atResult = recorder_.takeAtResult()) replayUpload_.send(*atResult);
    replayUpload_.afterFrame(static_cast<float>(dt));
    if (recorder_.takeFinished()) replayUpload_.sendAgain();
    return !Director::getInstance().isEndRequested();
}

// Offsets the last frame's engine time by the host time difference: a touch 4 ms before the frame
// lands 0.004 s before that frame's engine time.
double JniGameLoop::engineSeconds(long long hostNanos) const {
    if (!lastFrameNanos_) return Clock::now().toSeconds();
    return lastFrameEngineSeconds_ + static_cast<double>(hostNanos - *lastFrameNanos_) / 1e9;
}

void JniGameLoop::touch(int action, int id, float x, float y, long long eventTimeNanos) {
    post([this, action, id, x, y, eventTimeNanos] {
        // The host measures from the top left; the engine's points grow upwards.
        Vec2 point{x, static_cast<float>(settings_.pointsHigh) - y};
        double at = engineSeconds(eventTimeNanos);
        TouchDispatcher& touches = Director::getInstance().getTouchDispatcher();
        switch (action) {
            case kDown: touches.touchBegan(id, point, at); break;
            case kMove: touches.touchMoved(id, point, at); break;
            case kUp: touches.touchEnded(id, point, at); break;
            case kCancel: touches.touchCancelled(id, point, at); break;
            default: Log::warning("touch with an unknown action %d ignored", action);
        }
    });
}

void JniGameLoop::backKey() {
    post([] { Director::getInstance().getKeypadDispatcher().backClicked(); });
}

void JniGameLoop::pause() {
    post([this] { backend_.enterBackground(); });
}

void JniGameLoop::resume() {
    post([this] { backend_.enterForeground(); });
}

void JniGameLoop::insertText(std::string text) {
    // The closure owns the text, since it runs on a later frame, after the caller has returned.
    post([text = std::move(text)] { Director::getInstance().getTextInputDispatcher().insertText(text); });
}

void JniGameLoop::setComposingText(std::string text) {
    post([text = std::move(text)] { Director::getInstance().getTextInputDispatcher().setMarkedText(text); });
}

void JniGameLoop::deleteBackward() {
    post([] { Director::getInstance().getTextInputDispatcher().deleteBackward(); });
}

void JniGameLoop::returnKey() {
    post([] { Director::getInstance().getTextInputDispatcher().returnPressed(); });
}

void JniGameLoop::lowMemory() {
    post([] {
        Log::info("low memory: unused sprite frames and textures let go");
        SpriteFrameCache::getInstance().removeUnusedSpriteFrames();
        TextureCache::getInstance().removeUnusedTextures();
    });
}

void JniGameLoop::autoplay(std::uint32_t seed) {
    post([this, seed] {
        GameApplication::getInstance().setReplaySeed(seed);
        bot_ = std::make_unique<AutoPlayer>(seed);
        if (!host_) return;
        bot_->setFinger([this](AutoPlayer::Phase phase, Vec2 point) {
            // Any phase other than Began or Moved lifts the finger.
            int action = phase == AutoPlayer::Phase::Began ? kDown : phase == AutoPlayer::Phase::Moved ? kMove : kUp;
            // Back to the host's view coordinates: the touch comes back through touch().
            if (!host_->autoplayTouch(action, AutoPlayer::kFinger, point.x,
                                      static_cast<float>(settings_.pointsHigh) - point.y, *lastFrameNanos_))
                Log::warning("the host takes no bot touches; the bot stops");
        });
    });
}
