// How much of the screen a frame fills: on a software renderer nearly all of a frame's time is
// filling pixels, so every screen painted over and over costs as much as a whole frame. Guest
// games played by the bot, headless (the draw list is what a window's renderer would fill).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "AutoplayGame.h"
#include "engine/director/Director.h"
#include "engine/null/NullBackend.h"

namespace {

constexpr Size kWindow{640, 960};

// The area the frame's triangles cover, in screens (each triangle counted wherever it overlaps
// others, as the renderer fills it), and its quads.
struct Fill {
    double screens = 0, quads = 0;
};

Fill fillOf(const DrawList& list) {
    Fill fill;
    double area = 0;
    for (const DrawCommand& c : list.commands()) {
        if (c.kind != DrawKind::Triangles) continue;
        for (std::size_t i = 0; i + 2 < c.vertices.size(); i += 3) {
            Vec2 a = c.vertices[i].position, b = c.vertices[i + 1].position, d = c.vertices[i + 2].position;
            area += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
        }
        fill.quads += static_cast<double>(c.vertices.size()) / 6;
    }
    fill.screens = area / (kWindow.width * kWindow.height);
    return fill;
}

// The play screen: its mean and worst frame in screens filled beside the goal.
void BM_ScreensFilledPlay(benchmark::State& state) {
    Director::getInstance().reset();
    AutoplayGame game(7);
    NullBackend backend(kWindow);
    backend.launch(game.application());
    double screens = 0, worst = 0, quads = 0, drawCalls = 0;
    for (auto _ : state) {
        game.beforeFrame();
        backend.step(AutoplayGame::kFrameSeconds);
        const DrawList& drawn = Director::getInstance().getDrawList();
        Fill fill = fillOf(drawn);
        screens += fill.screens;
        worst = std::max(worst, fill.screens);
        quads += fill.quads;
        drawCalls += static_cast<double>(drawn.drawCallCount());
    }
    auto frames = static_cast<double>(state.iterations());
    state.counters["screens_filled"] = screens / frames;
    state.counters["worst_screens_filled"] = worst;
    state.counters["goal_screens"] = 2.5;
    state.counters["quads"] = quads / frames;
    state.counters["drawCalls"] = drawCalls / frames;
}
// About one game of frames.
BENCHMARK(BM_ScreensFilledPlay)->Iterations(4000)->Unit(benchmark::kMicrosecond);

} // namespace
