#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "bridge/GameFriends.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "main/GameServiceConnection.h"
#include "profile/JxCommonUtil.h"
#include "shop/MyRoomLayer.h"
#include "shop/WeaponShopLayer.h"
#include "social/RankingArt.h"
#include "social/SetupLayer.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "support/TempDirectory.h"
#include "engine/platform/FileUtils.h"
#include "play/GameReplay.h"
#include "play/ReplayShelf.h"
#include "support/WindowSizes.h"
#include "support/WindowTestRun.h"

// My room, both shops and the settings panel in a window of each size, with the generated content
// and a player of the in-process game service. The pictures are written into the folder named by
// $ZUMBLO_ROOM_SCREENSHOTS when that is set ("my_room.png", "accessory_shop.png",
// "weapon_shop.png", "settings.png", and the boards "king_offer.png", "buy_board.png",
// "unpaid_try_on_question.png"; at the other sizes the size's name before the extension).
class RoomWindowTest : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override {
        window_.useWritableDirectory(dir_.path());
        std::string error;
        if (!window_.open(error, GetParam().window)) {
            GTEST_SKIP() << "no window: " << error;
        }
        art_ = std::make_unique<RankingArt>();
        SpriteFrameCache::getInstance().addSpriteFramesWithFile("common.plist");
        connection_ = GameServiceConnection::open({"", "", dir_.path()});
        KakaoNativeExtension::getInstance().setTransport(connection_->transport());
    }

    // Runs after a skipped SetUp as well, when art_ and connection_ are still empty; resetting an
    // empty pointer does nothing.
    void TearDown() override {
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        connection_.reset();
        // Requests still under way are cancelled before the director and the bridge's singletons
        // are reset.
        HttpClient::getInstance().cancelAll();
        Director::getInstance().reset();
        KakaoResponseHandler::getInstance().reset();
        KakaoNativeExtension::getInstance().reset();
        GameFriends::getInstance().clear();
        art_.reset();
        window_.close();
    }

    bool framesUntil(const std::function<bool()>& done, int limit = 600) { return window_.framesUntil(done, limit); }
    void seconds(double s) { framesUntil([] { return false; }, static_cast<int>(s * 60)); }
    void shoot(const std::string& name) {
        window_.saveScreenshot(WindowTestRun::withSuffix(
            WindowTestRun::namedFile("ZUMBLO_ROOM_SCREENSHOTS", dir_.path()) + "/" + name, screenshotSuffix(GetParam())));
    }

    TempDirectory dir_;
    WindowTestRun window_;
    std::unique_ptr<RankingArt> art_;
    std::unique_ptr<GameServiceConnection> connection_;
};

INSTANTIATE_TEST_SUITE_P(Windows, RoomWindowTest, ::testing::ValuesIn(layoutWindowSizes()), windowSizeName);

TEST_P(RoomWindowTest, MyRoomTheShopsAndTheSettingsInAWindow) {
    KakaoNativeExtension& bridge = KakaoNativeExtension::getInstance();
    bridge.init({}, {});
    bridge.tokenListener({}, {});
    bridge.login({}, {});
    bool loaded = false;
    bridge.loadGameUserInfo([&](int) { loaded = true; }, {}, -1);
    ASSERT_TRUE(framesUntil([&] { return loaded; }));
    JxCommonUtil::addGoldMoney(12000);
    // A game kept: the best score shows the mark of its replay.
    FileUtils::createDirectory(dir_.path() + "/replays");
    GameReplay kept;
    kept.steps = {1.0f / 60};
    ASSERT_TRUE(kept.save(ReplayShelf::player().bestPath()));

    auto base = Scene::create();
    base->addChild(LayerColor::create({0, 255, 255, 255}));
    Director::getInstance().runWithScene(base);
    window_.backend().frame(1.0f / 60);
    Director::getInstance().pushScene(MyRoomLayer::scene());
    window_.backend().frame(1.0f / 60);
    auto* room = dynamic_cast<MyRoomLayer*>(Director::getInstance().getRunningScene()->getChildren().front().get());
    ASSERT_NE(room, nullptr);
    seconds(2.5);
    shoot("my_room.png");
    // A king not yet bought: its offer with the king between the question and the price.
    auto king = MenuItem::create();
    king->setTag(2);
    room->itemSelectAction(king.get());
    ASSERT_NE(room->getChildByTag(MyRoomLayer::kBuyKingAlert), nullptr);
    seconds(0.5);
    shoot("king_offer.png");
    room->alertButtonAction(dynamic_cast<AlertLayer*>(room->getChildByTag(MyRoomLayer::kBuyKingAlert)), 1);

    room->topButtonAction(room->infoBoard()->getChildByTag(MyRoomLayer::kShopButtonTag)->getChildByTag(MyRoomLayer::kShopButtonTag));
    ASSERT_TRUE(framesUntil([&] { return room->shop() != nullptr; }));
    seconds(2.5);
    auto* shop = dynamic_cast<WardrobeShopLayer*>(room->shop());
    ASSERT_NE(shop, nullptr);
    auto item = MenuItem::create();
    item->setTag(7);  // a try-on: the red colour
    shop->tableSelectAction(item.get());
    window_.backend().frame(1.0f / 60);
    shoot("accessory_shop.png");
    shop->tableBuyAction(item.get());  // the buy board with the good and its price
    ASSERT_NE(shop->getChildByTag(WardrobeShopLayer::kBuyAlert), nullptr);
    seconds(0.5);
    shoot("buy_board.png");
    shop->alertButtonAction(dynamic_cast<AlertLayer*>(shop->getChildByTag(WardrobeShopLayer::kBuyAlert)), 1);
    shop->switchButtonAction(nullptr);
    seconds(0.5);
    shoot("unpaid_try_on_question.png");
    shop->alertButtonAction(dynamic_cast<AlertLayer*>(shop->getChildByTag(WardrobeShopLayer::kSwitchAlert)), 1);
    ASSERT_TRUE(framesUntil([&] { return dynamic_cast<WeaponShopLayer*>(room->shop()) != nullptr; }));
    seconds(2.5);
    shoot("weapon_shop.png");

    auto settings = SetupLayer::create();  // placed as home opens it
    settings->setScale(Common::sharedUtil().screenScale());
    settings->setAnchorPoint({0, 0});
    settings->setPosition(Common::sharedUtil().ccspZero());
    room->addChild(settings, 50);
    seconds(2.5);
    shoot("settings.png");
}
