/*
 * Runs a recorded game again without drawing and judges whether it ends with the score and combo
 * the replay reports. run() prepares the engine, starts the application on a NullBackend with a
 * scene built from the replay's seed and start state, then for each step delivers that frame's
 * touches, moves the clock and steps the backend. The director, the application and the clock are
 * shared by the whole process, so one check has to end before another begins.
 */
#include "play/ReplayCheck.h"

#include <chrono>

#include "app/GameApplication.h"
#include "board/BoardLayer.h"
#include "engine/director/Director.h"
#include "engine/null/NullBackend.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "play/PlayContent.h"
#include "play/PlayLayer.h"
#include "play/ReplayRecorder.h"
#include "ui/Common.h"

namespace {

// The engine set to run the scene's logic alone for as long as the check runs.
class LogicOnly {
public:
    LogicOnly() {
        Director::getInstance().setDrawing(false);
        TextureCache::getInstance().setHeadersOnly(true);
    }
    // Runs on each way out of run(), early returns included, so the system clock comes back here
    // although run() is what fixes it.
    ~LogicOnly() {
        Director::getInstance().setDrawing(true);
        TextureCache::getInstance().setHeadersOnly(false);
        Clock::useSystemClock();
    }
    LogicOnly(const LogicOnly&) = delete;
    LogicOnly& operator=(const LogicOnly&) = delete;
};

} // namespace

void ReplayCheck::deliver(const GameReplay::Touch& t) {
    TouchDispatcher& touches = Director::getInstance().getTouchDispatcher();
    const Vec2 at{t.x, t.y};
    switch (t.phase) {
    case GameReplay::Phase::Began: touches.touchBegan(t.id, at); break;
    case GameReplay::Phase::Moved: touches.touchMoved(t.id, at); break;
    case GameReplay::Phase::Ended: touches.touchEnded(t.id, at); break;
    case GameReplay::Phase::Cancelled: touches.touchCancelled(t.id, at); break;
    }
}

ReplayVerdict ReplayCheck::run(const GameReplay& replay) {
    ReplayVerdict verdict;
    verdict.seed = replay.seed;
    verdict.frames = static_cast<std::uint32_t>(replay.steps.size());
    for (float step : replay.steps) verdict.seconds += step;

    const auto started = std::chrono::steady_clock::now();
    LogicOnly logicOnly;
    Director& director = Director::getInstance();
    // From here Clock moves by the replay's steps alone, so code that asks it sees recorded time
    // however fast the machine runs.
    Clock::setFixed({Clock::now().seconds, 0});
    GameApplication& app = GameApplication::getInstance();
    // The order matters: the recorded profile and choices must be in place before the play screen
    // is built.
    app.setRootSceneFactory([&replay] {
        Common::resetShared(Director::getInstance().getWinSize());
        PlayContent::ensureLoaded();
        ReplayRecorder::applyStart(replay);
        return PlayLayer::scene(replay.seed);
    });
    NullBackend backend(director.getWinSize());
    if (!backend.launch(app)) {
        verdict.reason = "the game did not start";
        return verdict;
    }
    // The game's own frames begin once its screen is on: before that, frames of no time.
    for (int i = 0; i < 10 && !ReplayRecorder::playLayerOnScreen(); ++i) backend.step(0);
    PlayLayer* game = ReplayRecorder::playLayerOnScreen();
    if (!game) {
        verdict.reason = "the game's screen did not start";
        return verdict;
    }
    // The cursor runs on across frames, so the touches must be in frame order. A touch with frame
    // 12 is delivered after steps 0 to 11 have run and just before steps[12], which is how the
    // recorder numbered it.
    std::size_t next = 0;
    for (std::uint32_t i = 0; i < replay.steps.size(); ++i) {
        for (; next < replay.touches.size() && replay.touches[next].frame == i; ++next) deliver(replay.touches[next]);
        Clock::advance(replay.steps[i]);
        backend.step(replay.steps[i]);
        // Once the results show, nothing the replay holds changes the outcome.
        if (app.playState == GameApplication::Results) break;
        // The recorded game's layer has left the screen, so the remaining steps have no game to
        // act on.
        if (ReplayRecorder::playLayerOnScreen() != game) break;
    }
    const bool played = app.playState >= GameApplication::Playing;
    verdict.score = played ? app.playScore : 0;
    verdict.maxCombo = played ? app.maxCombo : 0;
    verdict.state = app.playState;
    // The pointer is followed only while its layer is still the one on screen; after that it may
    // be dangling.
    if (ReplayRecorder::playLayerOnScreen() == game && game->board()) verdict.honey = game->board()->missionReward;
    const GameReplay::Reported& told = replay.reported;
    // A match needs equal score and combo and also a record that itself reached the results.
    if (verdict.state < GameApplication::Results) {
        verdict.reason = "the game did not reach its results (state " + std::to_string(verdict.state) + ")";
    } else if (verdict.score != told.score || verdict.maxCombo != told.maxCombo || told.state < GameApplication::Results) {
        verdict.reason = "the game ends score=" + std::to_string(verdict.score) + " maxCombo=" + std::to_string(verdict.maxCombo) +
                         ", the file says score=" + std::to_string(told.score) + " maxCombo=" + std::to_string(told.maxCombo) +
                         " state=" + std::to_string(told.state);
    } else {
        verdict.reached = true;
        verdict.reason = "ok";
    }
    if (!verdict.reached) Log::warning("replay check: %s", verdict.reason.c_str());
    // The cost of a check, the program's start aside (the replay-speed benchmark reads it).
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Log::info("replay check: %.2f s of game time checked in %.4f s (%.0f times real time)", verdict.seconds, wall,
              wall > 0 ? verdict.seconds / wall : 0.0);
    // Comes last because the values above are read from the running scene.
    director.reset();
    return verdict;
}
