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
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/sdl/SdlBackend.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "main/GameServiceConnection.h"
#include "profile/JxCommonUtil.h"
#include "shop/MyRoomLayer.h"
#include "shop/WeaponShopLayer.h"
#include "social/RankingArt.h"
#include "social/SetupLayer.h"
#include "ui/AlertLayer.h"
#include "support/TempDirectory.h"

// My room, both shops and the settings panel in a window, with the generated content and a player
// of the in-process game service. The pictures are written into the folder named by
// $ZUMBLO_ROOM_SCREENSHOTS when that is set ("my_room.png", "accessory_shop.png",
// "weapon_shop.png", "settings.png").
class RoomWindowTest : public ::testing::Test {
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
        SpriteFrameCache::getInstance().addSpriteFramesWithFile("common.plist");
        connection_ = GameServiceConnection::open({"", "", dir_.path()});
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

    bool framesUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            backend_->pumpEvents();
            backend_->frame(1.0f / 60);
            SDL_Delay(5);
        }
        return done();
    }
    void seconds(double s) { framesUntil([] { return false; }, static_cast<int>(s * 60)); }
    void shoot(const std::string& name) {
        const char* folder = std::getenv("ZUMBLO_ROOM_SCREENSHOTS");
        std::string path = (folder && *folder ? std::string(folder) + "/" : dir_.path() + "/") + name;
        EXPECT_TRUE(backend_->saveScreenshot(path)) << path;
    }

    TempDirectory dir_;
    std::string savedWritablePath_;
    std::unique_ptr<SdlBackend> backend_;
    std::unique_ptr<RankingArt> art_;
    std::unique_ptr<GameServiceConnection> connection_;
};

TEST_F(RoomWindowTest, MyRoomTheShopsAndTheSettingsInAWindow) {
    KakaoNativeExtension& bridge = KakaoNativeExtension::getInstance();
    bridge.init({}, {});
    bridge.tokenListener({}, {});
    bridge.login({}, {});
    bool loaded = false;
    bridge.loadGameUserInfo([&](int) { loaded = true; }, {}, -1);
    ASSERT_TRUE(framesUntil([&] { return loaded; }));
    JxCommonUtil::addGoldMoney(12000);

    auto base = Scene::create();
    base->addChild(LayerColor::create({0, 255, 255, 255}));
    Director::getInstance().runWithScene(base);
    backend_->frame(1.0f / 60);
    Director::getInstance().pushScene(MyRoomLayer::scene());
    backend_->frame(1.0f / 60);
    auto* room = dynamic_cast<MyRoomLayer*>(Director::getInstance().getRunningScene()->getChildren().front().get());
    ASSERT_NE(room, nullptr);
    seconds(2.5);
    shoot("my_room.png");

    room->topButtonAction(room->infoBoard()->getChildByTag(MyRoomLayer::kShopButtonTag)->getChildByTag(MyRoomLayer::kShopButtonTag));
    ASSERT_TRUE(framesUntil([&] { return room->shop() != nullptr; }));
    seconds(2.5);
    auto* shop = dynamic_cast<WardrobeShopLayer*>(room->shop());
    ASSERT_NE(shop, nullptr);
    auto item = MenuItem::create();
    item->setTag(7);  // a try-on: the red colour
    shop->tableSelectAction(item.get());
    backend_->frame(1.0f / 60);
    shoot("accessory_shop.png");
    shop->switchButtonAction(nullptr);
    shop->alertButtonAction(dynamic_cast<AlertLayer*>(shop->getChildByTag(WardrobeShopLayer::kSwitchAlert)), 1);
    ASSERT_TRUE(framesUntil([&] { return dynamic_cast<WeaponShopLayer*>(room->shop()) != nullptr; }));
    seconds(2.5);
    shoot("weapon_shop.png");

    auto settings = SetupLayer::create();
    room->addChild(settings, 50);
    seconds(2.5);
    shoot("settings.png");
}
