// What a frame of a running game costs the engine and the game (scheduler, actions, the board's
// timers, the draw-list walk; the bot's thinking is left out): guest games played by the bot
// under virtual time, headless and in a window. A frame has 16.7 ms at 60 fps; the median and
// the 99th percentile say more than the mean, since a match or a shot costs more than a quiet
// frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

#include "AutoplayGame.h"
#include "BenchWindow.h"
#include "FrameTimes.h"
#include "engine/director/Director.h"
#include "engine/null/NullBackend.h"
#include "engine/render/TextureCache.h"

namespace {

constexpr Size kWindow{640, 960};

// Runs the benchmark's frames: `frame` draws one, the clock and the bot move before it. The
// draw counters are the mean per frame.
void timeFrames(benchmark::State& state, AutoplayGame& game, const std::function<void()>& frame) {
    double commands = 0, drawCalls = 0, vertices = 0;
    FrameTimes times;
    for (auto _ : state) {
        game.beforeFrame();
        auto start = std::chrono::steady_clock::now();
        frame();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.add(seconds);
        const DrawList& drawn = Director::getInstance().getDrawList();
        commands += static_cast<double>(drawn.commands().size());
        drawCalls += static_cast<double>(drawn.drawCallCount());
        vertices += static_cast<double>(drawn.vertexCount());
    }
    auto frames = static_cast<double>(state.iterations());
    state.counters["commands"] = commands / frames;
    state.counters["drawCalls"] = drawCalls / frames;
    state.counters["vertices"] = vertices / frames;
    times.report(state, "frame");
}

void BM_GameFrame(benchmark::State& state) {
    Director::getInstance().reset();
    AutoplayGame game(7);
    NullBackend backend(kWindow);
    backend.launch(game.application());
    timeFrames(state, game, [&] { backend.step(AutoplayGame::kFrameSeconds); });
    if (game.gamesFinished() == 0) state.SkipWithError("no game came to its end (is the asset tree built?)");
    state.counters["games"] = game.gamesFinished();
}
// About two and a half games of frames.
BENCHMARK(BM_GameFrame)->Iterations(12000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GameFrameSdl(benchmark::State& state) {
    Director::getInstance().reset();
    std::unique_ptr<SdlBackend> backend = BenchWindow::open(state);
    if (!backend) return;
    {
        AutoplayGame game(7);
        backend->launch(game.application());
        timeFrames(state, game, [&] {
            backend->pumpEvents();
            backend->frame(AutoplayGame::kFrameSeconds);
        });
    }
    // The pictures loaded for this window go with it.
    TextureCache::getInstance().removeAllTextures();
}
// The first ten seconds of a game: the board coming down, the countdown and the first moves.
BENCHMARK(BM_GameFrameSdl)->Iterations(600)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
