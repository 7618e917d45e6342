// A dealt board in play, drawn from the generated sheets, is one draw call: the pieces, the king
// with its accessories and its gauge all sample the play sheet with one blend function.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "app/GameApplication.h"
#include "board/BoardLayer.h"
#include "board/BoardLayerDelegate.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
#include "main/Program.h"
#include "profile/ContentTables.h"
#include "support/EngineHarness.h"
#include "ui/Common.h"

namespace {

struct Owner : BoardLayerDelegate {
    void gameOverAction() override {}
};

// What each batch of a frame draws, for a failure message.
std::string describe(const DrawList& list) {
    std::ostringstream out;
    for (const DrawBatch& batch : list.batches()) {
        const DrawCommand& c = *batch.command;
        out << (c.vertices.empty() ? "scissor" : c.texture ? c.texture->name() : "untextured") << " x"
            << batch.commandCount << "\n";
    }
    return out.str();
}

// The build's generated sheets and content, as the game loads them before a board.
class BoardDrawCall : public ::testing::Test {
protected:
    void SetUp() override {
        savedPaths_ = FileUtils::getInstance().searchPaths();
        FileUtils::getInstance().setSearchPaths(Program::resourceDirectories(ZUMBLO_BINARY_DIR));
        ContentTables::setConfig(ContentTables::loadFile(std::string(ZUMBLO_BINARY_DIR) + "/assets/assets/ver1.5/config.plist"));
        for (const char* sheet : {"common.plist", "play.plist", "playAnimation.plist"})
            ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet)) << sheet;
        Common::resetShared({640, 960});
        GameApplication::reset();
        GameApplication::getInstance().playState = GameApplication::Playing;
    }
    void TearDown() override {
        harness_.director().reset();
        GameApplication::reset();
        ContentTables::setConfig(nullptr);
        SpriteFrameCache::getInstance().removeAllSpriteFrames();
        FileUtils::getInstance().setSearchPaths(savedPaths_);
    }

    EngineHarness harness_{Size{640, 960}};
    Owner owner_;
    std::vector<std::string> savedPaths_;
};

TEST_F(BoardDrawCall, ADealtBoardInPlayIsOneDrawCallWithItsKingsGaugeAndItsHint) {
    Common::srand(26);
    auto board = BoardLayer::create(&owner_);
    board->setAnchorPoint({0, 0});
    board->setScale(Common::sharedUtil().screenScale());
    board->layoutZelu();
    auto scene = Scene::create();
    scene->addChild(board);
    harness_.runScene(scene);
    board->onPlay();
    board->kingGauge()->setRate(0.5f);

    // Just dealt, then with the hint's marker on a piece after three quiet seconds.
    for (float seconds : {EngineHarness::kFrame, 3.5f}) {
        SCOPED_TRACE(seconds);
        harness_.run(seconds);
        const DrawList& frame = harness_.drawList();
        EXPECT_EQ(frame.drawCallCount(), 1u) << describe(frame);
        // The gauge is in that call, drawn from the play sheet like the pieces around it.
        const auto& commands = frame.commands();
        auto gauge = std::find_if(commands.begin(), commands.end(), [](const DrawCommand& c) {
            return !c.vertices.empty() && c.vertices[0].color == Color4B{250, 246, 153, 255};
        });
        ASSERT_NE(gauge, commands.end()) << describe(frame);
        EXPECT_NE(gauge->texture->name().find("play.pvr.ccz"), std::string::npos) << gauge->texture->name();
    }
    // The hint shows: the markers pointing at pieces are drawn, the parked ones are not.
    EXPECT_TRUE(board->hintMarker->getUserData() || board->hintMarkerA->getUserData());
    for (Sprite* marker : {board->hintMarker.get(), board->hintMarkerA.get(), board->hintMarkerB.get()})
        EXPECT_EQ(marker->isVisible(), marker->getUserData() != nullptr);
}

}  // namespace
