#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bridge/GameFriends.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/sdl/SdlBackend.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "main/GameServiceConnection.h"
#include "social/FriendTableDataSource.h"
#include "social/RankingArt.h"
#include "support/TempDirectory.h"
#include "ui/TableView.h"

// The ranking table of the simulated friends in a window, from the game service this program runs
// (in this process, its pictures served over loopback HTTP), as the home screen will show it. The
// picture is written to $ZUMBLO_RANKING_SCREENSHOT when that is set (see the README).
class RankingTableWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedWritablePath_ = FileUtils::getInstance().getWritablePath();
        FileUtils::getInstance().setWritablePath(dir_.path());
        UserDefault::getInstance().reset();
        SdlWindow::Options options;
        options.vsync = false;
        options.visible = false;
        std::string error;
        backend_ = SdlBackend::create(options, &error);
        if (!backend_) GTEST_SKIP() << "no window: " << error;
        art_ = std::make_unique<RankingArt>();
        connection_ = GameServiceConnection::open({"", "", dir_.path()});
        ASSERT_FALSE(connection_->baseUrl().empty());
        KakaoNativeExtension::getInstance().setTransport(connection_->transport());
    }

    void TearDown() override {
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        connection_.reset();
        HttpClient::getInstance().cancelAll();
        Director::getInstance().reset();
        KakaoResponseHandler::getInstance().reset();
        KakaoNativeExtension::getInstance().reset();
        GameFriends::getInstance().clear();
        art_.reset();
        TextureCache::getInstance().removeAllTextures();
        backend_.reset();
        UserDefault::getInstance().reset();
        FileUtils::getInstance().setWritablePath(savedWritablePath_);
    }

    // Frames until done (or about ten seconds of them).
    bool framesUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            if (done()) return true;
            backend_->pumpEvents();
            backend_->frame(1.0f / 60);
            SDL_Delay(15);
        }
        return done();
    }

    TempDirectory dir_;
    std::string savedWritablePath_;
    std::unique_ptr<SdlBackend> backend_;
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

    ASSERT_TRUE(framesUntil([&] { return list->downloadCount() == 0; }));
    table->reloadData();
    backend_->frame(1.0f / 60);
    for (std::size_t i = 0; i < friends->count(); ++i) {
        auto* f = GameFriends::getInstance().friendAtIndex(i);
        // The player of this device has no picture.
        EXPECT_EQ(static_cast<bool>(f->picture), !f->profileImageUrl.empty()) << f->nickname;
    }
    const char* wanted = std::getenv("ZUMBLO_RANKING_SCREENSHOT");
    std::string path = wanted && *wanted ? wanted : dir_.file("ranking.png");
    EXPECT_TRUE(backend_->saveScreenshot(path));
    EXPECT_TRUE(FileUtils::isFileExist(path));
}
