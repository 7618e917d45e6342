/*
 * Drives the home screen's ways into the money shop: the three buy buttons, and the alert shown
 * when a game is started without hearts. The fixture adds the shop pages to the content, and
 * enterHome stores the player's money before home is reached. The tests call the screens' action
 * methods directly and let frames pass between the steps, since answers and animations take time.
 */
#include <gtest/gtest.h>

#include "play/SelectLayer.h"
#include "shop/MoneyShopFixture.h"
#include "social/HomeFixture.h"

namespace {

// Home against the real service, with the money shop's pages in the content.
class HomeMoneyShopTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        auto config = content();
        config->setObject(moneyShopTestPages(), "moneyShopValueArray");
        app().setConfigDic(config);
    }
    IntroLayer* enterHome(int gold, int hearts) {
        setPlayer(gold, 0, 0, hearts);
        IntroLayer* home = reachHome();
        // A null home ends the condition before the wait can use it, and is still returned, so
        // callers check for it.
        EXPECT_TRUE(home && framesUntil([home] { return home->isActive(); }));
        return home;
    }
    // Null both when no child has the tag and when that child is no money shop; the tests use it
    // to see that a shop has gone.
    static MoneyShopLayer* shop(IntroLayer* home, int tag) { return dynamic_cast<MoneyShopLayer*>(home->getChildByTag(tag)); }
};

}  // namespace

TEST_F(HomeMoneyShopTest, EachBuyButtonOpensItsPageAndClosingMakesHomeActiveAgain) {
    IntroLayer* home = enterHome(0, 5);
    ASSERT_NE(home, nullptr);
    const std::pair<int, int> buttons[] = {{IntroLayer::kBuyGoldTag, MoneyShopPage::kGold},
                                           {IntroLayer::kBuyDiamondTag, MoneyShopPage::kDiamond},
                                           {IntroLayer::kBuyHeartTag, MoneyShopPage::kHeart}};
    for (auto [tag, page] : buttons) {
        SCOPED_TRACE(tag);
        auto* menu = home->upperPanel()->getChildByTag(tag);
        ASSERT_NE(menu, nullptr);
        home->purchaseMoneyAction(menu->getChildren().front().get());
        // The shop is found on home under the same tag as the button that opened it.
        MoneyShopLayer* opened = shop(home, tag);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->getType(), page);
        EXPECT_FALSE(home->isActive());
        // The back menu must be enabled before closing, which is asserted after this wait.
        seconds(1.6);
        ASSERT_TRUE(opened->backMenu()->isEnabled());
        opened->backButtonAction(nullptr);
        seconds(0.5);
        EXPECT_EQ(shop(home, tag), nullptr);
        EXPECT_TRUE(home->isActive());
    }
}

TEST_F(HomeMoneyShopTest, HeartsBoughtFromTheShortageStartTheGame) {
    // With 3000 honey and no hearts, buying 5 hearts for 2300 leaves 700, and starting the game
    // takes one heart, leaving 4.
    IntroLayer* home = enterHome(3000, 0);
    ASSERT_NE(home, nullptr);
    home->useHeart();
    ASSERT_TRUE(framesUntil([&] { return alert(home, IntroLayer::kNoHeartAlert) != nullptr; }));
    home->alertButtonAction(alert(home, IntroLayer::kNoHeartAlert), AlertLayer::kYesButton);
    MoneyShopLayer* hearts = shop(home, IntroLayer::kHeartShopTag);
    ASSERT_NE(hearts, nullptr);
    EXPECT_EQ(hearts->getType(), MoneyShopPage::kHeart);
    seconds(1.6);
    // Pack tags start at 1, so tag 2 is the second pack.
    hearts->itemAction(hearts->packMenu()->getChildByTag(2));  // 5 hearts for 2300 honey
    hearts->alertButtonAction(hearts->alert(MoneyShopLayer::kBuyConfirmTag), AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([this] { return topLayer<SelectLayer>() != nullptr; }, 600)) << "the item selection, then the game";
    EXPECT_EQ(JxCommonUtil::getHeartMoney(), 4) << "five bought, one spent";
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 700);
}
