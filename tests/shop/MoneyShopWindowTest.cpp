/*
 * Opens a window of each layout size, shows the honey, heart and diamond pages of the money shop
 * one after another, and compares where the board came to rest with its expected place. Each page
 * gets a scene of its own and ends in a saved picture; the payment sheet is then laid over the
 * last one and dismissed. SetUp fills singletons that outlive a single test (search paths, sprite
 * frames, content tables, the user's profile), and TearDown empties them again, so that one size
 * does not start with what another left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge/GameInfo.h"
#include "bridge/GameUserInfo.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "host/desktop/PaymentSheet.h"
#include "profile/ContentTables.h"
#include "profile/ProfileDefaults.h"
#include "shop/MoneyShopLayer.h"
#include "support/TempDirectory.h"
#include "support/WindowTestRun.h"
#include "support/WindowSizes.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

// The three pages of the money shop in a window of each size with the generated art and content,
// once the board has dropped in. The pictures are written to $ZUMBLO_MONEY_SHOP_SCREENSHOT_DIR
// ("money_shop_<page>.png", the size's name before the extension at the other sizes) when that is set.
class MoneyShopWindowTest : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override {
        // Taken before the window is tried: GoogleTest runs TearDown after a skipped SetUp too,
        // and TearDown puts these paths back.
        savedSearchPaths_ = FileUtils::getInstance().searchPaths();
        window_.useWritableDirectory(dir_.path());
        std::string error;
        if (!window_.open(error, GetParam().window)) {
            GTEST_SKIP() << "no window: " << error;
        }
        // The closing slash matters, as "config.plist" is appended to this string directly below.
        const std::string assets = std::string(ZUMBLO_BINARY_DIR) + "/assets/assets/ver1.5/";
        FileUtils::getInstance().addSearchPath(assets, true);
        FileUtils::getInstance().addSearchPath(std::string(ZUMBLO_BINARY_DIR) + "/res/");  // fonts
        // The window sizes differ from one parameter to the next, so the shared layout helper is
        // rebuilt from the size of the window just opened.
        Common::resetShared(Director::getInstance().getWinSize());
        for (const char* sheet : {"common.plist", "mainMenu.plist"})
            ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet)) << sheet;
        ContentTables::setConfig(ContentTables::loadFile(assets + "config.plist"));
        GameUserInfo& user = GameUserInfo::getInstance();
        // Reset comes before the values are filled in, or it would undo them.
        user.reset();
        user.privateDic = ProfileDefaults::privateDic();
        user.privateDic->setInt("gold", 12500);
        user.privateDic->setInt("dia", 24);
        user.heart = 7;
    }

    // The director lets go of its scenes first, while the sprite frames and the window they draw
    // with still exist.
    void TearDown() override {
        Director::getInstance().reset();
        GameUserInfo::getInstance().reset();
        ContentTables::setConfig(nullptr);
        SpriteFrameCache::getInstance().removeAllSpriteFrames();
        window_.close();
        FileUtils::getInstance().setSearchPaths(savedSearchPaths_);
    }

    // Declared before the window and so destroyed after it, which keeps the writable folder in
    // place for as long as the window lives.
    TempDirectory dir_;
    std::vector<std::string> savedSearchPaths_;
    WindowTestRun window_;
};

INSTANTIATE_TEST_SUITE_P(Windows, MoneyShopWindowTest, ::testing::ValuesIn(layoutWindowSizes()), windowSizeName);

TEST_P(MoneyShopWindowTest, EachPageDropsInWithItsPacks) {
    const Common& common = Common::sharedUtil();
    const std::string folder = WindowTestRun::namedFile("ZUMBLO_MONEY_SHOP_SCREENSHOT_DIR", dir_.path());
    // The need locks the honey page's first pack and the diamond page's first two.
    const int needs[] = {5000, 0, 40};
    // The page constant also indexes needs and names the picture, so the three constants have to
    // stay within 0 to 2.
    for (int page : {MoneyShopPage::kGold, MoneyShopPage::kHeart, MoneyShopPage::kDiamond}) {
        SCOPED_TRACE(page);
        auto scene = Scene::create();
        scene->addChild(LayerColor::create({70, 140, 200, 255}));
        auto shop = MoneyShopLayer::create();
        shop->setScale(common.screenScale());
        shop->setAnchorPoint({0, 0});
        shop->setPosition(common.ccspZero());
        scene->addChild(shop);
        // The first page finds no running scene and starts the director; the other two are pushed
        // on top of it.
        if (Director::getInstance().getRunningScene()) Director::getInstance().pushScene(scene);
        else Director::getInstance().runWithScene(scene);
        shop->setType(page, needs[page]);
        // At 60 frames a second this is two and a half seconds, time for the board to land before
        // its height is compared.
        window_.frames(150);
        EXPECT_NEAR(shop->getChildByTag(MoneyShopLayer::kBoardTag)->getPosition().y, Common::ccnp(0, 70).y, 0.5);
        const std::string path = folder + "/money_shop_" + std::to_string(page) + screenshotSuffix(GetParam()) + ".png";
        window_.saveScreenshot(path);
        EXPECT_TRUE(FileUtils::isFileExist(path));
    }
    // Over the diamond page, the desktop store's payment sheet for its second pack.
    bool decided = false;
    PaymentSheet::ask(1, [&](bool) { decided = true; });
    ASSERT_NE(PaymentSheet::shown(), nullptr);
    window_.frames(10);
    const std::string path = folder + "/payment_sheet" + screenshotSuffix(GetParam()) + ".png";
    window_.saveScreenshot(path);
    EXPECT_TRUE(FileUtils::isFileExist(path));
    AlertLayer* sheet = PaymentSheet::shown();
    // The sheet is answered through its delegate, as a pressed button would do. No frame runs
    // before the check below, so the callback has to come within this call.
    sheet->getDelegate()->alertButtonAction(sheet, AlertLayer::kNoButton);
    EXPECT_TRUE(decided);
}
