// How long the game's hot paths take: dealing a board, and one headless frame of a dealt board
// (scheduler, actions and the draw-list walk). A frame has 16.7 ms at 60 fps.
#include <benchmark/benchmark.h>

#include "app/GameApplication.h"
#include "board/BoardLayer.h"
#include "board/BoardLayerDelegate.h"
#include "engine/director/Director.h"
#include "engine/null/NullBackend.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "ui/Common.h"

namespace {

struct Owner : BoardLayerDelegate {
    void gameOverAction() override {}
};

// Loads the generated play sheets when the build has them, so frames draw real pictures.
void loadSheets() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    Log::setMinimumLevel(LogLevel::Error);
    FileUtils::getInstance().addSearchPath(std::string(ZUMBLO_BINARY_DIR) + "/assets/assets/ver1.5");
    for (const char* sheet : {"play.plist", "playAnimation.plist"})
        SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet);
}

RefPtr<BoardLayer> dealtBoard(Owner& owner, float scale, unsigned seed) {
    Common::srand(seed);
    auto board = BoardLayer::create(&owner);
    board->setAnchorPoint({0, 0});
    board->setScale(scale);
    board->layoutZelu();
    return board;
}

void BM_DealBoard(benchmark::State& state) {
    loadSheets();
    Size window{640, 960};
    float scale = Common::resetShared(window).screenScale();
    GameApplication::reset();
    Owner owner;
    unsigned seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(dealtBoard(owner, scale, seed++).get());
}
BENCHMARK(BM_DealBoard);

void BM_BoardFrame(benchmark::State& state) {
    loadSheets();
    Size window{640, 960};
    float scale = Common::resetShared(window).screenScale();
    GameApplication::reset();
    GameApplication::getInstance().playState = GameApplication::Playing;
    Director::getInstance().reset();
    Director::getInstance().setWinSize(window);
    NullBackend backend(window);
    Owner owner;
    auto scene = Scene::create();
    auto board = dealtBoard(owner, scale, 26);
    scene->addChild(board);
    Director::getInstance().runWithScene(scene);
    backend.step(0);
    board->onPlay();
    for (auto _ : state) backend.step(1.0f / 60);
    state.counters["commands"] = static_cast<double>(backend.lastFrame().commands().size());
    Director::getInstance().reset();
}
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
