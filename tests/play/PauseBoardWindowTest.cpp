#include <gtest/gtest.h>

#include <string>

#include "app/GameApplication.h"
#include "engine/director/Director.h"
#include "play/PlayLayer.h"
#include "profile/ContentTables.h"
#include "social/RankingArt.h"
#include "support/WindowTestRun.h"
#include "ui/Common.h"

// A guest game paused in a window with the generated art and content: the pause board over the
// board. The picture is written to $ZUMBLO_PAUSE_SCREENSHOT when that is set.
TEST(PauseBoardWindow, ThePausedGameShowsItsBoard) {
    WindowTestRun window;
    std::string error;
    if (!window.open(error)) {
        GTEST_SKIP() << "no window: " << error;
    }
    {
        RankingArt art;
        Common::loadImage("common.plist");  // the veil under the board, as home leaves it loaded
        GameApplication& app = GameApplication::getInstance();
        app.setConfigDic(ContentTables::loadFile(RankingArt::assetDir() + "config.plist"));
        app.isMiniPlay = true;
        Director::getInstance().runWithScene(PlayLayer::scene(7));
        ASSERT_TRUE(window.framesUntil([&] { return app.playState == GameApplication::Playing; }, 900, 0));
        window.frames(30);
        auto* play = dynamic_cast<PlayLayer*>(Director::getInstance().getRunningScene()->getChildByTag(PlayLayer::kTag));
        ASSERT_NE(play, nullptr);
        play->pauseAction();
        window.frames(10);
        EXPECT_TRUE(play->pauseBoard()->isVisible());
        window.saveScreenshotIfNamed("ZUMBLO_PAUSE_SCREENSHOT");
        Director::getInstance().reset();
        app.setConfigDic(Dictionary::create());
        GameApplication::reset();
    }
    window.close();
}
