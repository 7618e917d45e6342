/*
 * Logs in through the bridge, loads the player's record and friends, and shows them in a scrolling
 * table whose rows get their pictures over HTTP. Nothing moves on its own: replies and downloads
 * come in while the test runs frames, so it waits first for the five bridge calls, then for the
 * downloads, and only then compares the friends with their pictures and saves the image. The
 * bridge sends through a transport that belongs to the service connection, which ties the two
 * together in setup and teardown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "bridge/GameFriends.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "main/GameServiceConnection.h"
#include "social/FriendTableDataSource.h"
#include "social/RankingArt.h"
#include "support/TempDirectory.h"
#include "support/WindowTestRun.h"
#include "ui/TableView.h"

// The ranking table of the simulated friends in a window, from the game service this program runs
// (in this process, its pictures served over loopback HTTP), as the home screen will show it. The
// picture is written to $ZUMBLO_RANKING_SCREENSHOT when that is set (see the README).
class RankingTableWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_.useWritableDirectory(dir_.path());
        std::string error;
        if (!window_.open(error)) {
            // The skip returns from SetUp here, yet TearDown still runs, with art_ and connection_
            // null.
            GTEST_SKIP() << "no window: " << error;
        }
        // RankingArt passes Director's window size on to Common, so it is built after the window
        // is open.
        art_ = std::make_unique<RankingArt>();
        connection_ = GameServiceConnection::open({"", "", dir_.path()});
        ASSERT_FALSE(connection_->baseUrl().empty());
        KakaoNativeExtension::getInstance().setTransport(connection_->transport());
    }

    // The bridge lets go of the transport before the connection that supplied it is destroyed, and
    // the art goes before the window closes. Resetting a null pointer does nothing, so this also
    // works after a skip.
    void TearDown() override {
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        connection_.reset();
        HttpClient::getInstance().cancelAll();
        Director::getInstance().reset();
        KakaoResponseHandler::getInstance().reset();
        KakaoNativeExtension::getInstance().reset();
        GameFriends::getInstance().clear();
        art_.reset();
        window_.close();
    }

    // Frames until done (or about ten seconds of them).
    bool framesUntil(const std::function<bool()>& done) { return window_.framesUntil(done, 600, 15); }

    // Declared first and so destroyed last, after the members that were given its path.
    TempDirectory dir_;
    WindowTestRun window_;
    std::unique_ptr<RankingArt> art_;
    std::unique_ptr<GameServiceConnection> connection_;
};

TEST_F(RankingTableWindowTest, TheSimulatedFriendsRankWithTheirPictures) {
    KakaoNativeExtension& bridge = KakaoNativeExtension::getInstance();
    int answered = 0, failed = 0;
    auto ok = [&] { ++answered; };
    auto err = [&](const std::string&, const std::string&) { ++failed; };
    bridge.init(ok, err);
    bridge.tokenListener(ok, err);
    bridge.login(ok, err);
    bridge.loadGameUserInfo([&](int) { ++answered; }, [&](const std::string&, const std::string&, int) { ++failed; }, -1);
    bridge.loadGameFriends(ok, err);
    // Five calls are out and either counter can complete the sum, so a failed call ends the wait
    // early and is reported by the next assertion instead of using up all the frames.
    ASSERT_TRUE(framesUntil([&] { return answered + failed == 5; }));
    ASSERT_EQ(failed, 0);
    Array* friends = GameFriends::getInstance().friendArray.get();
    ASSERT_GE(friends->count(), 8u) << "the simulated players and the player";

    const Common& common = Common::sharedUtil();
    auto scene = Scene::create();
    scene->addChild(LayerColor::create({0, 255, 255, 255}));
    auto panel = Node::create();
    panel->setAnchorPoint({0, 0});
    panel->setScale(common.screenScale());
    panel->setPosition(common.ccspZero());
    scene->addChild(panel);
    auto list = FriendTableDataSource::create();
    list->setFriends(friends);
    auto table = TableView::create(list.get(), common.ccss(273, 62 * 7));
    table->setDirection(ScrollView::Vertical);
    table->setVerticalFillOrder(TableView::TopDown);
    table->setDelegate(list.get());
    table->setPosition(Common::ccnp(23, 20));
    panel->addChild(table);
    Director::getInstance().runWithScene(scene);
    table->reloadData();

    // Rows filled before their pictures arrived are filled again once no download is left, and one
    // more frame draws them for the screenshot.
    ASSERT_TRUE(framesUntil([&] { return list->downloadCount() == 0; }));
    table->reloadData();
    window_.backend().frame(1.0f / 60);
    // A friend must have a picture exactly when profileImageUrl is not empty, so both a lost
    // download and an unexpected picture fail here.
    for (std::size_t i = 0; i < friends->count(); ++i) {
        auto* f = GameFriends::getInstance().friendAtIndex(i);
        // The player of this device has no picture.
        EXPECT_EQ(static_cast<bool>(f->picture), !f->profileImageUrl.empty()) << f->nickname;
    }
    const std::string path = WindowTestRun::namedFile("ZUMBLO_RANKING_SCREENSHOT", dir_.file("ranking.png"));
    window_.saveScreenshot(path);
    EXPECT_TRUE(FileUtils::isFileExist(path));
}
