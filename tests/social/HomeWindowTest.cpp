#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "app/GameApplication.h"
#include "app/LoadLayer.h"
#include "app/LoadingBoards.h"
#include "bridge/GameFriends.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Clock.h"
#include "engine/scene/Scene.h"
#include "host/HostAnswerRouter.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "main/GameServiceConnection.h"
#include "profile/JxCommonUtil.h"
#include "service/EconomyLedger.h"
#include "service/SqliteStore.h"
#include "social/IntroLayer.h"
#include "social/RankingArt.h"
#include "support/TempDirectory.h"
#include "social/ServiceWindowFixture.h"
#include "support/WindowSizes.h"
#include "support/WindowTestRun.h"
#include "ui/StrokeLabel.h"

// A returning player's way from the loading screen to home in a window of each size, against the
// game service this program runs (in this process, over its loopback HTTP server), with the
// build's art. The last frame is written to $ZUMBLO_HOME_SCREENSHOT when that is set (the size's name
// before the extension at the sizes other than 640 x 960).
class HomeWindowTest : public AtWindowSize<ServiceWindowFixture> {
protected:
    IntroLayer* home() const {
        Scene* scene = Director::getInstance().getRunningScene();
        return scene && !scene->getChildren().empty() ? dynamic_cast<IntroLayer*>(scene->getChildren().front().get())
                                                      : nullptr;
    }
};

INSTANTIATE_TEST_SUITE_P(Windows, HomeWindowTest, ::testing::ValuesIn(layoutWindowSizes()), windowSizeName);

TEST_P(HomeWindowTest, AReturningPlayerLoadsIntoHome) {
    KakaoNativeExtension& bridge = KakaoNativeExtension::getInstance();
    int answered = 0, failed = 0;
    auto ok = [&] { ++answered; };
    auto err = [&](const std::string&, const std::string&) { ++failed; };
    auto taggedOk = [&](int) { ++answered; };
    auto taggedErr = [&](const std::string&, const std::string&, int) { ++failed; };
    // A player who has played before and spent a heart on the last game.
    bridge.init(ok, err);
    bridge.tokenListener(ok, err);
    bridge.login(ok, err);
    bridge.loadGameInfo(ok, err);
    bridge.loadGameUserInfo(taggedOk, taggedErr, -1);
    ASSERT_TRUE(framesUntil([&] { return answered + failed == 5; }));
    ASSERT_EQ(failed, 0);
    JxCommonUtil::resetFirstPlay();
    // Honey of gifts the message server handed out, granted by the service as it does then.
    {
        std::unique_ptr<SqliteStore> store = SqliteStore::open(dir_.file(GameServiceConnection::kDatabaseName));
        ASSERT_TRUE(store);
        long long user = std::stoll(GameUserInfo::getInstance().userId);
        store->transaction([&] { EconomyLedger(*store).grantEventGift(user, "honey", 12000, Clock::nowSeconds()); });
    }
    JxCommonUtil::addGoldMoney(12000);
    JxCommonUtil::updatePrivateData(taggedOk, taggedErr, -1);
    bridge.useHeart(ok, err, 1);
    ASSERT_TRUE(framesUntil([&] { return answered + failed == 7; }));
    ASSERT_EQ(failed, 0);

    Director::getInstance().runWithScene(Scene::create());
    Director::getInstance().pushScene(LoadLayer::scene());
    ASSERT_TRUE(framesUntil([this] {
        Scene* scene = Director::getInstance().getRunningScene();
        if (scene && !scene->getChildren().empty())
            closeLoadingBoards(dynamic_cast<LoadLayer*>(scene->getChildren().front().get()));
        return home() != nullptr;
    }));
    IntroLayer* layer = home();
    // The drop-in, a few ticks of the timer, the friends' pictures.
    framesUntil([] { return false; }, 240);
    auto* hearts = dynamic_cast<StrokeLabel*>(layer->upperPanel()->getChildByTag(IntroLayer::kHeartLabelTag));
    ASSERT_NE(hearts, nullptr);
    EXPECT_TRUE(std::regex_match(hearts->getString(), std::regex(R"(\s*\d+:\d\d\s*)"))) << hearts->getString();
    EXPECT_GE(GameFriends::getInstance().friendArray->count(), 9u);
    EXPECT_TRUE(layer->isActive());
    window_.saveScreenshotIfNamed("ZUMBLO_HOME_SCREENSHOT", screenshotSuffix(GetParam()));
}
