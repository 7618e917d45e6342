// A fresh installation as the program runs it: the game service and its HTTP server in this
// process serving the build's asset tree, an empty writable directory, the splash as the root
// scene. The splash unpacks the archive, the login screen offers its menu, and touches on the
// guest button and its board start a guest game.
#include <gtest/gtest.h>

#include <functional>

#include "app/GameApplication.h"
#include "app/LoadLayer.h"
#include "app/LoadingBoards.h"
#include "app/MainScene.h"
#include "engine/net/LoopbackHttpServer.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Menu.h"
#include "main/LocalGameStart.h"
#include "play/PlayLayer.h"
#include "profile/ContentTables.h"
#include "social/IntroLayer.h"
#include "support/EngineHarness.h"
#include "support/TempDirectory.h"
#include "ui/AlertLayer.h"

namespace {

class SplashToGuestGame : public ::testing::Test {
protected:
    template <class T>
    T* runningLayer() {
        return start_.runningLayer<T>();
    }
    // A tap at the centre of a menu's first item.
    void tapItemOf(Node* menu) {
        ASSERT_NE(menu, nullptr);
        Node* item = menu->getChildren().front().get();
        Size size = item->getContentSize();
        harness_.tap(item->convertToWorldSpace({size.width / 2, size.height / 2}));
    }

    EngineHarness harness_;
    TempDirectory dir_;
    LocalGameStart start_{harness_, dir_.path()};
};

TEST_F(SplashToGuestGame, AFreshStartUnpacksTheContentReachesTheLoginAndTheGuestButtonStartsAGame) {
    if (!LocalGameStart::assetTreeBuilt()) GTEST_SKIP() << "the asset tree is not built";
    GameApplication& app = GameApplication::getInstance();
    ASSERT_TRUE(start_.launch());

    ASSERT_TRUE(stepUntil(harness_, [&] { return runningLayer<MainScene>() != nullptr; }, 60));
    EXPECT_TRUE(FileUtils::isFileExist(dir_.file("assets/config.plist")));
    EXPECT_GT(ContentTables::kings()->count(), 0u);
    MainScene* login = runningLayer<MainScene>();
    ASSERT_TRUE(stepUntil(harness_, [&] { return login->getChildByTag(MainScene::kGuestButtonTag) != nullptr; }, 10));

    tapItemOf(login->getChildByTag(MainScene::kGuestButtonTag));
    auto* board = dynamic_cast<AlertLayer*>(login->getChildByTag(MainScene::kGuestAlertTag));
    ASSERT_NE(board, nullptr);
    tapItemOf(board->getYesMenu());
    harness_.step();
    ASSERT_NE(runningLayer<PlayLayer>(), nullptr);
    EXPECT_TRUE(app.isMiniPlay);
}

// The login button (with the terms checked) signs in with the local account; the loading screen
// loads the records and opens home, which starts a new player's first game, the tutorial.
TEST_F(SplashToGuestGame, TheLoginLeadsThroughLoadingToHomeAndTheTutorial) {
    if (!LocalGameStart::assetTreeBuilt()) GTEST_SKIP() << "the asset tree is not built";
    GameApplication& app = GameApplication::getInstance();
    ASSERT_TRUE(start_.launch());

    ASSERT_TRUE(stepUntil(harness_, [&] { return runningLayer<MainScene>() != nullptr; }, 60));
    MainScene* login = runningLayer<MainScene>();
    ASSERT_TRUE(stepUntil(harness_, [&] { return login->getChildByTag(MainScene::kLoginButtonTag) != nullptr; }, 10));
    tapItemOf(login->getChildByTag(MainScene::kTermsToggleTag));
    ASSERT_TRUE(login->isTermsChecked());
    tapItemOf(login->getChildByTag(MainScene::kLoginButtonTag));

    ASSERT_TRUE(stepUntil(harness_, [&] { return runningLayer<LoadLayer>() != nullptr; }, 10));
    bool sawHome = false;
    ASSERT_TRUE(stepUntil(harness_, [&] {
        closeLoadingBoards(runningLayer<LoadLayer>());
        sawHome = sawHome || runningLayer<IntroLayer>() != nullptr;
        return runningLayer<PlayLayer>() != nullptr;
    }, 20));
    EXPECT_TRUE(sawHome);
    EXPECT_TRUE(app.isTutorialPlay) << "a new player's first game";
    EXPECT_FALSE(app.isMiniPlay);
    EXPECT_EQ(harness_.director().sceneCount(), 5u) << "splash, login, loading, home, the tutorial";
}

} // namespace
