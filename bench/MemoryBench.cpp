// What the game holds in memory against what it draws. A phone's system ends a background game
// that holds a lot, so the textures held should stay near the sheets the screen on show draws
// from, and a whole journey's peak resident memory within a phone's budget.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "AutoplayGame.h"
#include "BenchWindow.h"
#include "BuildTree.h"
#include "ChildProcess.h"
#include "engine/director/Director.h"
#include "engine/render/TextureCache.h"
#include "support/TempDirectory.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Bytes of the textures a frame draws from, and of the texels its quads cover (the least any
// packing could hold for it: each command's texture-coordinate box, counted once).
struct FrameNeeds {
    double sheets = 0, texels = 0;
};

FrameNeeds needsOf(const DrawList& list) {
    FrameNeeds needs;
    std::set<const Texture2D*> textures;
    std::set<std::tuple<const Texture2D*, int, int, int, int>> boxes;
    for (const DrawCommand& c : list.commands()) {
        if (c.kind != DrawKind::Triangles || !c.texture || c.vertices.empty()) continue;
        const Texture2D* t = c.texture.get();
        if (textures.insert(t).second) needs.sheets += 4.0 * t->pixelsWide() * t->pixelsHigh();
        float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
        for (const Vertex& v : c.vertices) {
            u0 = std::min(u0, v.texCoord.x), u1 = std::max(u1, v.texCoord.x);
            v0 = std::min(v0, v.texCoord.y), v1 = std::max(v1, v.texCoord.y);
        }
        auto box = std::make_tuple(t, static_cast<int>(u0 * t->pixelsWide()), static_cast<int>(v0 * t->pixelsHigh()),
                                   static_cast<int>(u1 * t->pixelsWide()), static_cast<int>(v1 * t->pixelsHigh()));
        if (boxes.insert(box).second)
            needs.texels += 4.0 * (std::get<3>(box) - std::get<1>(box)) * (std::get<4>(box) - std::get<2>(box));
    }
    return needs;
}

// Guest games in a window: the textures the renderer holds beside the sheets each frame draws
// from (goal: at most twice) and the texels it draws (the floor).
void BM_TexturesHeldWindow(benchmark::State& state) {
    Director::getInstance().reset();
    std::unique_ptr<SdlBackend> backend = BenchWindow::open(state);
    if (!backend) return;
    double worstRatio = 0, heldAtWorst = 0, sheetsAtWorst = 0, texelsAtWorst = 0, peakHeld = 0;
    {
        AutoplayGame game(7);
        backend->launch(game.application());
        for (auto _ : state) {
            game.beforeFrame();
            backend->pumpEvents();
            backend->frame(AutoplayGame::kFrameSeconds);
            FrameNeeds needs = needsOf(Director::getInstance().getDrawList());
            auto held = static_cast<double>(backend->texturesHeldBytes());
            peakHeld = std::max(peakHeld, held);
            if (needs.sheets > 0 && held / needs.sheets > worstRatio) {
                worstRatio = held / needs.sheets;
                heldAtWorst = held, sheetsAtWorst = needs.sheets, texelsAtWorst = needs.texels;
            }
        }
    }
    TextureCache::getInstance().removeAllTextures();
    state.counters["held_MiB"] = heldAtWorst / kMiB;
    state.counters["drawn_sheets_MiB"] = sheetsAtWorst / kMiB;
    state.counters["drawn_texels_MiB"] = texelsAtWorst / kMiB;
    state.counters["held_vs_drawn_x"] = worstRatio;
    state.counters["goal_x"] = 2;
    state.counters["peak_held_MiB"] = peakHeld / kMiB;
}
// The board coming down, a game's first seconds and its sheets loading.
BENCHMARK(BM_TexturesHeldWindow)->Iterations(900)->Unit(benchmark::kMicrosecond);

long peakOf(const std::vector<std::string>& extra) {
    TempDirectory dir;
    std::vector<std::string> arguments{BuildTree::program("zumblo"), "--autoplay", "--fast", "--quit-after", "60",
                                       "--seed", "3", "--data-dir", dir.path()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ChildProcess::Outcome run = ChildProcess::run(arguments);
    return run.exitCode == 0 ? run.maxResidentKiB : -1;
}

// A new player's journey as the bot plays it (splash, login, tutorial, home, games) in a window,
// its peak resident memory beside the same journey headless (no textures, no GL driver) and a
// program that only opens the same window and shows one frame (what the window and the GL driver
// cost alone; with a software GL, its code and buffers). Headless plus the window's own cost is
// about the least a window can hold before any texture.
void BM_JourneyPeakMemory(benchmark::State& state) {
    long window = 0, headless = 0, minimal = 0;
    for (auto _ : state) {
        window = peakOf({});
        headless = peakOf({"--headless"});
        ChildProcess::Outcome bare = ChildProcess::run({BuildTree::program("zumblo_minimal_window")});
        minimal = bare.exitCode == 0 ? bare.maxResidentKiB : -1;
    }
    if (window < 0 || headless < 0 || minimal < 0) {
        state.SkipWithError("zumblo did not finish its journey (is there a display?)");
        return;
    }
    state.counters["window_peak_MiB"] = static_cast<double>(window) / 1024;
    state.counters["headless_peak_MiB"] = static_cast<double>(headless) / 1024;
    state.counters["minimal_window_MiB"] = static_cast<double>(minimal) / 1024;
    state.counters["goal_MiB"] = 150;
}
BENCHMARK(BM_JourneyPeakMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
