#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "app/MainScene.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/director/Director.h"
#include "host/HostAnswerRouter.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "main/GameServiceConnection.h"
#include "social/RankingArt.h"
#include "support/TempDirectory.h"
#include "support/WindowTestRun.h"

// The login screen of a player the desktop's game service does not know yet, in a window with
// the build's art: the terms row, the login and the guest button. The picture is written to
// $ZUMBLO_LOGIN_SCREENSHOT when that is set.
TEST(LoginWindow, ANewPlayerSeesTheLoginMenu) {
    TempDirectory dir;
    WindowTestRun window;
    window.useWritableDirectory(dir.path());
    std::string error;
    if (!window.open(error)) {
        GTEST_SKIP() << "no window: " << error;
    }
    {
        RankingArt art;
        GameApplication::reset();
        auto connection = GameServiceConnection::open({"", "", dir.path()});
        HostAnswerRouter::setMainThreadPoster([](std::function<void()> work) {
            Director::getInstance().runOnMainThread(std::move(work));
        });
        KakaoNativeExtension::getInstance().setTransport(connection->transport());
        auto scene = MainScene::scene();
        Director::getInstance().runWithScene(scene);
        auto* login = dynamic_cast<MainScene*>(scene->getChildren().front().get());
        ASSERT_NE(login, nullptr);
        EXPECT_TRUE(window.framesUntil([&] { return login->getChildByTag(MainScene::kGuestButtonTag) != nullptr; }));
        window.frames(10);
        window.saveScreenshotIfNamed("ZUMBLO_LOGIN_SCREENSHOT");
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        HostAnswerRouter::setMainThreadPoster({});
        connection.reset();
        Director::getInstance().reset();
        KakaoResponseHandler::getInstance().reset();
        KakaoNativeExtension::getInstance().reset();
        GameApplication::reset();
    }
    window.close();
}
