#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "bridge/GameUserInfo.h"
#include "engine/director/Director.h"
#include "play/MissionLayer.h"
#include "play/SelectLayer.h"
#include "profile/ProfileDefaults.h"
#include "social/RankingArt.h"
#include "support/WindowTestRun.h"

// The item selection and the slot machine in a window with the generated art and content, for a
// player of level 1. The pictures are written to $ZUMBLO_SELECT_SCREENSHOT and
// $ZUMBLO_MISSION_SCREENSHOT when those are set.
class SelectLayerWindow : public ::testing::Test {
protected:
    // Runs the scene made once the art is loaded for `seconds` in a window; `check` looks at it before the picture is taken.
    void show(const std::function<RefPtr<Scene>()>& makeScene, float seconds, const char* screenshotVariable, const std::function<void(Scene&)>& check) {
        WindowTestRun window;
        std::string error;
        if (!window.open(error)) {
            GTEST_SKIP() << "no window: " << error;
        }
        {
            RankingArt art;
            GameApplication::getInstance().setConfigDic(ContentTables::loadFile(RankingArt::assetDir() + "config.plist"));
            GameUserInfo::getInstance().privateDic = ProfileDefaults::privateDic();
            GameUserInfo::getInstance().publicDic = ProfileDefaults::publicDic(0);
            Director::getInstance().runWithScene(makeScene());
            window.frames(static_cast<int>(seconds * 60));
            check(*Director::getInstance().getRunningScene());
            window.saveScreenshotIfNamed(screenshotVariable);
            Director::getInstance().reset();
            GameApplication::getInstance().setConfigDic(Dictionary::create());
            GameUserInfo::getInstance().reset();
        }
        window.close();
    }
};

TEST_F(SelectLayerWindow, TheItemsOfTheContentShowOnTheBoard) {
    show([] { return SelectLayer::scene(); }, 2.5f, "ZUMBLO_SELECT_SCREENSHOT", [](Scene& scene) {
        auto* select = dynamic_cast<SelectLayer*>(scene.getChildren().back().get());
        ASSERT_NE(select, nullptr);
        EXPECT_NE(select->itemButton(SelectLayer::kFirstShownItem), nullptr);
    });
}

TEST_F(SelectLayerWindow, TheSlotMachineStopsOnItsMission) {
    auto scene = [] {
        auto made = Scene::create();
        made->addChild(MissionLayer::create());
        return made;
    };
    show(scene, 3.5f, "ZUMBLO_MISSION_SCREENSHOT", [](Scene& shown) {
        auto* mission = dynamic_cast<MissionLayer*>(shown.getChildren().back().get());
        ASSERT_NE(mission, nullptr);
        EXPECT_NE(mission->startMenu(), nullptr);
    });
}
