#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "bridge/GameUserInfo.h"
#include "engine/director/Director.h"
#include "engine/render/TextureCache.h"
#include "engine/sdl/SdlBackend.h"
#include "play/SelectLayer.h"
#include "profile/ProfileDefaults.h"
#include "social/RankingArt.h"

// The item selection in a window with the generated art and content, for a player of level 1.
// The picture is written to $ZUMBLO_SELECT_SCREENSHOT when that is set.
TEST(SelectLayerWindow, TheItemsOfTheContentShowOnTheBoard) {
    SdlWindow::Options options;
    options.vsync = false;
    options.visible = false;
    std::string error;
    auto backend = SdlBackend::create(options, &error);
    if (!backend) GTEST_SKIP() << "no window: " << error;
    {
        RankingArt art;
        GameApplication::getInstance().setConfigDic(ContentTables::loadFile(RankingArt::assetDir() + "config.plist"));
        GameUserInfo::getInstance().privateDic = ProfileDefaults::privateDic();
        GameUserInfo::getInstance().publicDic = ProfileDefaults::publicDic(0);
        Director::getInstance().runWithScene(SelectLayer::scene());
        for (int i = 0; i < 150; ++i) {
            backend->pumpEvents();
            backend->frame(1.0f / 60);
        }
        auto* select = dynamic_cast<SelectLayer*>(Director::getInstance().getRunningScene()->getChildren().back().get());
        ASSERT_NE(select, nullptr);
        EXPECT_NE(select->itemButton(SelectLayer::kFirstShownItem), nullptr);
        if (const char* wanted = std::getenv("ZUMBLO_SELECT_SCREENSHOT")) EXPECT_TRUE(backend->saveScreenshot(wanted));
        Director::getInstance().reset();
        GameApplication::getInstance().setConfigDic(Dictionary::create());
        GameUserInfo::getInstance().reset();
    }
    TextureCache::getInstance().removeAllTextures();
}
