#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/director/Director.h"
#include "engine/scene/LayerColor.h"
#include "host/InProcessHost.h"
#include "play/ItemUpgradeLayer.h"
#include "play/MissionLayer.h"
#include "play/ResultsLayer.h"
#include "play/SelectLayer.h"
#include "profile/JxCommonUtil.h"
#include "profile/ProfileDefaults.h"
#include "social/RankingArt.h"
#include "support/WindowSizes.h"
#include "support/WindowTestRun.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

// The screens of the loop around a game in a window with the generated art and content, for a
// player of level 1: the item selection, the item upgrade panel (and its final-level board), the
// slot machine and the results. The pictures are written to $ZUMBLO_SELECT_SCREENSHOT,
// $ZUMBLO_UPGRADE_SCREENSHOT, $ZUMBLO_UPGRADE_FINAL_SCREENSHOT, $ZUMBLO_MISSION_SCREENSHOT,
// $ZUMBLO_RESULTS_SCREENSHOT, $ZUMBLO_RECORD_SCREENSHOT and (the unlock board of a locked item)
// $ZUMBLO_UNLOCK_SCREENSHOT when those are set (the size's name before the extension at the window
// sizes other than 640 x 960).
class SelectLayerWindow : public ::testing::TestWithParam<WindowSize> {
protected:
    // Runs the scene made once the art is loaded for `seconds` in a window; `check` looks at it
    // (and may run more frames) before the picture is taken. Every upload succeeds.
    void show(const std::function<RefPtr<Scene>()>& makeScene, float seconds, const char* screenshotVariable,
              const std::function<void(Scene&, WindowTestRun&)>& check) {
        WindowTestRun window;
        std::string error;
        if (!window.open(error, GetParam().window)) {
            GTEST_SKIP() << "no window: " << error;
        }
        {
            RankingArt art;
            GameApplication::getInstance().setConfigDic(ContentTables::loadFile(RankingArt::assetDir() + "config.plist"));
            GameUserInfo::getInstance().privateDic = ProfileDefaults::privateDic();
            GameUserInfo::getInstance().publicDic = ProfileDefaults::publicDic(0);
            auto host = std::make_shared<InProcessHost>();
            host->setResponder([](InProcessHost& self, const std::string& request) {
                const std::size_t at = request.find("\"action\":\"");
                if (at == std::string::npos) return;
                const std::size_t end = request.find('"', at + 10);
                self.answerSuccess("{\"action\":\"" + request.substr(at + 10, end - at - 10) + "\"}");
            });
            KakaoNativeExtension::getInstance().setTransport(host);
            Director::getInstance().runWithScene(makeScene());
            window.frames(static_cast<int>(seconds * 60));
            check(*Director::getInstance().getRunningScene(), window);
            window.saveScreenshotIfNamed(screenshotVariable, screenshotSuffix(GetParam()));
            Director::getInstance().reset();
            KakaoNativeExtension::getInstance().setTransport(nullptr);
            GameApplication::getInstance().setConfigDic(Dictionary::create());
            GameUserInfo::getInstance().reset();
        }
        window.close();
    }
};

INSTANTIATE_TEST_SUITE_P(Windows, SelectLayerWindow, ::testing::ValuesIn(layoutWindowSizes()), windowSizeName);

TEST_P(SelectLayerWindow, TheItemsOfTheContentShowOnTheBoard) {
    show([] { return SelectLayer::scene(); }, 2.5f, "ZUMBLO_SELECT_SCREENSHOT", [](Scene& scene, WindowTestRun& window) {
        auto* select = dynamic_cast<SelectLayer*>(scene.getChildren().back().get());
        ASSERT_NE(select, nullptr);
        ASSERT_NE(select->itemButton(SelectLayer::kFirstShownItem), nullptr);
        select->itemAction(select->itemButton(SelectLayer::kFirstShownItem));  // ticked, with its explanation
        window.frames(2);
    });
}

TEST_P(SelectLayerWindow, ALockedItemOffersItsUnlockForDiamonds) {
    show([] { return SelectLayer::scene(); }, 2.5f, "ZUMBLO_UNLOCK_SCREENSHOT", [](Scene& scene, WindowTestRun& window) {
        auto* select = dynamic_cast<SelectLayer*>(scene.getChildren().back().get());
        ASSERT_NE(select, nullptr);
        ASSERT_FALSE(select->isAvailable(8));
        select->itemAction(select->itemButton(8));
        window.frames(2);
        EXPECT_NE(select->getChildByTag(SelectLayer::kUnlockAlertTag), nullptr);
    });
}

// Opens the upgrade panel from the selection's upgrade button and lets it come down.
ItemUpgradeLayer* openUpgrade(Scene& scene, WindowTestRun& window) {
    auto* select = dynamic_cast<SelectLayer*>(scene.getChildren().back().get());
    if (!select) return nullptr;
    select->upgradeAction(nullptr);
    window.frames(150);
    return dynamic_cast<ItemUpgradeLayer*>(select->getChildByTag(SelectLayer::kUpgradeTag));
}

TEST_P(SelectLayerWindow, TheUpgradePanelListsTheItemsWithTheirPrices) {
    show([] { return SelectLayer::scene(); }, 2.5f, "ZUMBLO_UPGRADE_SCREENSHOT", [](Scene& scene, WindowTestRun& window) {
        ItemUpgradeLayer* upgrade = openUpgrade(scene, window);
        ASSERT_NE(upgrade, nullptr);
        EXPECT_TRUE(upgrade->isAvailable(5));
        EXPECT_EQ(upgrade->priceText(5), "3");
        // Item 5 bought to level 1: the picture is taken while its burst plays.
        upgrade->itemAction(upgrade->itemButton(5));
        auto* board = dynamic_cast<AlertLayer*>(upgrade->getChildByTag(ItemUpgradeLayer::kUpgradeAlertTag));
        ASSERT_NE(board, nullptr);
        upgrade->alertButtonAction(board, AlertLayer::kYesButton);
        window.frames(20);
        EXPECT_EQ(upgrade->priceText(5), "8");
        EXPECT_EQ(upgrade->getChildByTag(ItemUpgradeLayer::kIndicatorTag), nullptr) << "saved";
    });
}

TEST_P(SelectLayerWindow, AnItemAtTheFinalLevelOpensTheFinalLevelBoard) {
    auto scene = [] {
        JxCommonUtil::getItemStatusArray()->dictionaryAtIndex(5)->setText("itemLevel", "2");
        return SelectLayer::scene();
    };
    show(scene, 2.5f, "ZUMBLO_UPGRADE_FINAL_SCREENSHOT", [](Scene& shown, WindowTestRun& window) {
        ItemUpgradeLayer* upgrade = openUpgrade(shown, window);
        ASSERT_NE(upgrade, nullptr);
        upgrade->itemAction(upgrade->itemButton(5));
        window.frames(2);
        EXPECT_NE(upgrade->getChildByTag(ItemUpgradeLayer::kFinalLevelTag), nullptr);
    });
}

// As in the game: the selection's start saves the choice and lays the slot machine over it.
TEST_P(SelectLayerWindow, TheSlotMachineStopsOnItsMission) {
    show([] { return SelectLayer::scene(); }, 2.5f, "ZUMBLO_MISSION_SCREENSHOT", [](Scene& scene, WindowTestRun& window) {
        auto* select = dynamic_cast<SelectLayer*>(scene.getChildren().back().get());
        ASSERT_NE(select, nullptr);
        select->startAction(nullptr);
        window.frames(static_cast<int>(4.5f * 60));
        auto* mission = dynamic_cast<MissionLayer*>(select->getChildByTag(SelectLayer::kMissionTag));
        ASSERT_NE(mission, nullptr);
        EXPECT_NE(mission->startMenu(), nullptr);
    });
}

TEST_P(SelectLayerWindow, TheResultsShowWhatTheGameEarned) {
    auto scene = [] {
        Common::loadImage("play.plist");  // the play screen's sheet, which the results draw from
        auto made = Scene::create();
        auto board = LayerColor::create({120, 180, 230, 255});
        made->addChild(board);
        made->addChild(ResultsLayer::create(nullptr, board.get(), GameResult::compute(123456, 1000, false)));
        return made;
    };
    // The game-over board once the score is counted, then (in $ZUMBLO_RECORD_SCREENSHOT) the
    // record panel its confirm button leads to.
    const std::string suffix = screenshotSuffix(GetParam());
    show(scene, 4, "ZUMBLO_RECORD_SCREENSHOT", [&suffix](Scene& shown, WindowTestRun& window) {
        auto* results = dynamic_cast<ResultsLayer*>(shown.getChildren().back().get());
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(results->retryMenu(), nullptr) << "the upload went through";
        EXPECT_EQ(results->result().finalScore, 123456 + 11851);
        window.saveScreenshotIfNamed("ZUMBLO_RESULTS_SCREENSHOT", suffix);
        results->endAction(nullptr);
        window.frames(90);
        EXPECT_NE(results->getChildByTag(ResultsLayer::kRecordPanelTag), nullptr);
    });
}
