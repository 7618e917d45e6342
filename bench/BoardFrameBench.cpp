// How long the game's hot paths take: dealing a board, and one frame of a dealt board, headless
// (scheduler, actions and the draw-list walk) and in a window (the same plus executing the list
// on SDL's renderer; skipped without a display). A frame has 16.7 ms at 60 fps. The counters give
// the draw calls and vertices of a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchWindow.h"
#include "BuildTree.h"
#include "app/GameApplication.h"
#include "board/BoardLayer.h"
#include "board/BoardLayerDelegate.h"
#include "engine/director/Director.h"
#include "engine/null/NullBackend.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "profile/ContentTables.h"
#include "ui/Common.h"

namespace {

struct Owner : BoardLayerDelegate {
    void gameOverAction() override {}
};

// The generated content and play sheets, when the build has them, so frames draw real pictures
// (the king's among them); dropped after the row, because a frame that several sheets hold is
// served from the sheet loaded last, and the game rows must load theirs in the game's order.
struct GeneratedSheets {
    GeneratedSheets() {
        BuildTree::useGeneratedContent();
        for (const char* sheet : {"common.plist", "play.plist", "playAnimation.plist"})
            SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet);
    }
    ~GeneratedSheets() { SpriteFrameCache::getInstance().removeAllSpriteFrames(); }
    GeneratedSheets(const GeneratedSheets&) = delete;
    GeneratedSheets& operator=(const GeneratedSheets&) = delete;
};

RefPtr<BoardLayer> dealtBoard(Owner& owner, float scale, unsigned seed) {
    Common::srand(seed);
    auto board = BoardLayer::create(&owner);
    board->setAnchorPoint({0, 0});
    board->setScale(scale);
    board->layoutZelu();
    return board;
}

// A dealt board in play as the running scene.
RefPtr<BoardLayer> playingBoard(Owner& owner, Size window) {
    float scale = Common::resetShared(window).screenScale();
    GameApplication::reset();
    GameApplication::getInstance().playState = GameApplication::Playing;
    auto scene = Scene::create();
    auto board = dealtBoard(owner, scale, 26);
    scene->addChild(board);
    Director::getInstance().runWithScene(scene);
    return board;
}

void reportFrame(benchmark::State& state, const DrawList& frame) {
    state.counters["commands"] = static_cast<double>(frame.commands().size());
    state.counters["drawCalls"] = static_cast<double>(frame.drawCallCount());
    state.counters["vertices"] = static_cast<double>(frame.vertexCount());
}

void BM_DealBoard(benchmark::State& state) {
    GeneratedSheets sheets;
    Size window{640, 960};
    float scale = Common::resetShared(window).screenScale();
    GameApplication::reset();
    Owner owner;
    unsigned seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(dealtBoard(owner, scale, seed++).get());
}
BENCHMARK(BM_DealBoard);

void BM_BoardFrame(benchmark::State& state) {
    Size window{640, 960};
    Director::getInstance().reset();
    NullBackend backend(window);
    GeneratedSheets sheets;
    Owner owner;
    auto board = playingBoard(owner, window);
    backend.step(0);
    board->onPlay();
    for (auto _ : state) backend.step(1.0f / 60);
    reportFrame(state, backend.lastFrame());
    Director::getInstance().reset();
}
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMicrosecond);

void BM_BoardFrameSdl(benchmark::State& state) {
    Director::getInstance().reset();
    std::unique_ptr<SdlBackend> backend = BenchWindow::open(state);
    if (!backend) return;
    GeneratedSheets sheets;
    Owner owner;
    auto board = playingBoard(owner, {640, 960});
    backend->frame(0);
    board->onPlay();
    for (auto _ : state) {
        backend->pumpEvents();
        backend->frame(1.0f / 60);
    }
    reportFrame(state, backend->lastFrame());
    Director::getInstance().reset();
}
BENCHMARK(BM_BoardFrameSdl)->Unit(benchmark::kMicrosecond);

} // namespace
