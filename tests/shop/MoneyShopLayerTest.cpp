/*
 * Drives the money shop through purchases, refusals and restarts, checking the local balance, the
 * stored one and the requests sent. A diamond pack goes through the store: request, grant and
 * save, then finish, with PurchaseLedger remembering a grant whose finish is still due so that it
 * is not given twice. Heart and honey packs are paid from the balance, and a shop that lacks the
 * means opens an inner shop for what is missing and then resumes. Most tests run against a sandbox
 * service whose failures are chosen at start, while one scripts the host's answers directly; time
 * moves only when a test steps it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/Sprite.h"
#include "shop/MoneyShopLayer.h"
#include "shop/PurchaseLedger.h"
#include "shop/MoneyShopFixture.h"
#include "host/desktop/PaymentSheet.h"
#include "support/SceneSearch.h"
#include "ui/ActivityIndicaterLayer.h"
#include "ui/DiamondAlert.h"
#include "ui/GoldAlert.h"

namespace {

using Shop = MoneyShopLayer;

}  // namespace

TEST_F(MoneyShopFixture, EachDiamondPackIsBoughtThroughTheStoreSavedAndFinished) {
    startService();
    setPlayer(0, 0, 5);
    // Diamonds granted by each pack, in index order; the balance should run 10, 40, 100, 230, 580.
    const int amounts[] = {10, 30, 60, 130, 350};
    int expected = 0;
    for (int pack = 0; pack < 5; ++pack) {
        SCOPED_TRACE(pack);
        Shop* shop = openShop(MoneyShopPage::kDiamond);
        EXPECT_TRUE(shop->backMenu()->isEnabled()) << "the inventory check answered";
        buy(shop, pack);
        // The indicator covers the shop while the store has yet to answer.
        EXPECT_NE(shop->getChildByTag(Shop::kIndicatorTag), nullptr);
        seconds(0.6);
        expected += amounts[pack];
        ASSERT_EQ(selects_.size(), static_cast<std::size_t>(pack + 1));
        EXPECT_EQ(selects_.back(), pack);
        EXPECT_EQ(JxCommonUtil::getDiamondMoney(), expected);
        EXPECT_EQ(storedMoney("dia"), expected);
    }
    // One finish for each purchase, which also empties the ledger: its key is gone, not merely set
    // to an empty list.
    EXPECT_EQ(count("InAppPurchaseFinish"), 5);
    EXPECT_FALSE(UserDefault::getInstance().hasKey(PurchaseLedger::kKey)) << "every order finished";
    // Nothing is left pending at the store.
    Shop* shop = openShop(MoneyShopPage::kDiamond);
    // Opening the diamond page asks the store for unfinished orders, so a shop without alerts
    // shows that none came back.
    EXPECT_TRUE(alerts(shop).empty());
}

// What each refusal of the store shows, and what its confirm does.
TEST_F(MoneyShopFixture, StoreRefusalsShowTheirBoardAndNeverGrant) {
    // One refusal: the status the store fails with, the alert it should raise, whether the
    // indicator stays up behind it, and whether confirming the alert makes the shop ask to close.
    struct Case {
        int status;
        int alertTag;  // 0: none
        bool indicatorStays;
        bool confirmCloses;
    };
    const Case cases[] = {
        {-6, 0, false, false},                     // the player cancelled the store's dialog
        {-9, Shop::kIllegalTag, true, true},
        {-8, Shop::kCloseShopTag, true, true},
        {-110, Shop::kCloseShopTag, true, true},
        {-7, Shop::kProblemTag, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        startService({SandboxStore::Failure::Kind::Status, c.status});
        setPlayer(0, 4, 5);
        // Exits are collected across the whole test, so they are cleared for the count below to
        // belong to this case.
        exits_.clear();
        Shop* shop = openShop(MoneyShopPage::kDiamond);
        buy(shop, 1);
        frames(3);
        EXPECT_EQ(alerts(shop), c.alertTag ? std::vector<int>{c.alertTag} : std::vector<int>{});
        EXPECT_EQ(shop->getChildByTag(Shop::kIndicatorTag) != nullptr, c.indicatorStays);
        // A cancelled purchase raises no alert, so there is nothing to press.
        if (c.alertTag) press(shop, c.alertTag);
        seconds(0.6);
        EXPECT_EQ(exits_.size(), c.confirmCloses ? 1u : 0u);
        EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 4);
        EXPECT_EQ(count("InAppPurchaseFinish"), 0);
        // A shop that asked to close is not touched again, as it may already be gone; one that
        // stayed open must be removed before the next case.
        if (!c.confirmCloses) shop->removeFromParent();
        // The failure is fixed when the service starts, so each case needs a service of its own.
        stopService();
    }
}

// With a refusal of -500 the shop cannot tell whether the order was paid. It must neither grant
// nor finish, only offer to ask the store again.
TEST_F(MoneyShopFixture, ARequestOfUnknownOutcomeChecksTheInventoryInsteadOfFinishing) {
    startService();
    setPlayer(0, 0, 5);
    refuse("InAppPurchaseRequest", -500);
    Shop* shop = openShop(MoneyShopPage::kDiamond);
    // Opening the page has already made a check, so the one caused by the alert is counted from
    // here.
    const int checks = count("InAppPurchaseCheckInventory");
    buy(shop, 2);
    frames(3);
    EXPECT_EQ(alerts(shop), std::vector<int>{Shop::kRecheckTag});
    EXPECT_EQ(shop->getChildByTag(Shop::kIndicatorTag), nullptr);
    press(shop, Shop::kRecheckTag);
    frames(3);
    EXPECT_EQ(count("InAppPurchaseCheckInventory"), checks + 1);
    EXPECT_EQ(count("InAppPurchaseFinish"), 0);
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 0);
}

// The order is paid at the store, yet the shop learns only of a problem and grants nothing. After
// a restart the inventory check finds the order and the grant follows: 2 + 30 = 32. The second
// restart shows it does not come back.
TEST_F(MoneyShopFixture, AnOrderLeftPaidButUnfinishedIsRecoveredOnceAfterARestart) {
    startService({SandboxStore::Failure::Kind::Unfinished, 0});
    setPlayer(0, 2, 5);
    Shop* shop = openShop(MoneyShopPage::kDiamond);
    buy(shop, 1);
    frames(3);
    EXPECT_EQ(alerts(shop), std::vector<int>{Shop::kProblemTag});
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 2);

    restart();
    // The restart alone grants nothing; it takes the shop's check and the player's confirmation.
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 2);
    shop = openShop(MoneyShopPage::kDiamond);
    EXPECT_EQ(alerts(shop), std::vector<int>{Shop::kRefreshedTag});
    press(shop, Shop::kRefreshedTag);
    seconds(0.6);
    EXPECT_EQ(selects_, std::vector<int>{1});
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 32);
    EXPECT_EQ(storedMoney("dia"), 32);

    restart();
    shop = openShop(MoneyShopPage::kDiamond);
    EXPECT_TRUE(alerts(shop).empty()) << "the order is finished";
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 32);
}

// Covers the gap between saving a grant and finishing its order. The first restart recovers the
// order and saves 10 diamonds, but the finish is refused; the second must finish it from the
// ledger's mark without granting again, which would make 20.
TEST_F(MoneyShopFixture, AGrantWhoseFinishFailedIsOnlyFinishedAfterARestart) {
    startService({SandboxStore::Failure::Kind::Unfinished, 0});
    setPlayer(0, 0, 5);
    buy(openShop(MoneyShopPage::kDiamond), 0);
    frames(3);

    restart();
    // Refused only now, after the restart, so that recovery gets as far as the grant and fails at
    // the finish.
    refuse("InAppPurchaseFinish", -500);
    Shop* shop = openShop(MoneyShopPage::kDiamond);
    press(shop, Shop::kRefreshedTag);
    frames(4);
    EXPECT_EQ(alerts(shop), std::vector<int>{Shop::kFinishTag});
    EXPECT_EQ(storedMoney("dia"), 10);
    // The saved mark is what tells the next run that pack 0 has been paid out and only its finish
    // is due.
    EXPECT_TRUE(PurchaseLedger::isGranted(0));
    heal();

    // The program ends here; the store still reports the order paid and undelivered.
    restart();
    shop = openShop(MoneyShopPage::kDiamond);
    frames(3);
    EXPECT_TRUE(alerts(shop).empty());
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 10) << "granted once";
    EXPECT_EQ(storedMoney("dia"), 10);
    // The mark goes once the finish succeeds; left behind, it would make a later purchase of this
    // pack look already granted.
    EXPECT_FALSE(PurchaseLedger::isGranted(0));
    EXPECT_TRUE(selects_.empty()) << "the shop stays open";
    // A third start asks the store itself whether the order is finished, not just the local
    // ledger.
    restart();
    EXPECT_TRUE(alerts(openShop(MoneyShopPage::kDiamond)).empty()) << "the order is finished";
}

TEST_F(MoneyShopFixture, ADiamondPageCannotBeLeftWhileTheInventoryCheckIsOutstanding) {
    startService();
    // Built by hand because openShop lets the inventory check be answered before it returns, and
    // the locked state would be missed.
    auto shop = MoneyShopLayer::create();
    harness_->runScene()->addChild(shop);
    shop->setType(MoneyShopPage::kDiamond);
    EXPECT_FALSE(shop->backMenu()->isEnabled());
    frames(2);
    EXPECT_TRUE(shop->backMenu()->isEnabled());
}

TEST_F(MoneyShopFixture, InventoryStatusesActOnTheirOrder) {
    // One scripted answer to the inventory check: its status, the tag naming the pack it concerns,
    // and the alerts expected.
    struct Case {
        int status;
        int tag;
        std::vector<int> alerts;
    };
    // Statuses -10 and -7 lead to finishing the order, -3 to recovering it, -9 to the illegal
    // purchase alert, and the rest to no alert. A -3 for pack 7 is ignored, as the packs run from
    // 0 to 4.
    const Case cases[] = {
        {-10, 3, {Shop::kFinishTag}},
        {-7, 3, {Shop::kFinishTag}},
        {-3, 3, {Shop::kRefreshedTag}},
        {-3, 7, {}},  // a pack the shop does not have
        {-9, 0, {Shop::kIllegalTag}},
        {-6, 0, {}},
        {-1, 0, {}},
        {-2, 0, {}},
    };
    // The scripted host answers as a store would.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " tag " + std::to_string(c.tag));
        auto shop = MoneyShopLayer::create();
        harness_->runScene()->addChild(shop);
        shop->setType(MoneyShopPage::kDiamond);
        host().answerError("{\"action\":\"InAppPurchaseCheckInventory\",\"tag\":" + std::to_string(c.tag) +
                           ",\"error\":{\"status\":" + std::to_string(c.status) + ",\"message\":\"\"}}");
        harness_->step();
        EXPECT_EQ(alerts(shop.get()), c.alerts);
        // Only -2 leaves the indicator up, yet the back button below is enabled for it as for the
        // others.
        EXPECT_EQ(shop->getChildByTag(Shop::kIndicatorTag) != nullptr, c.status == -2);
        EXPECT_TRUE(shop->backMenu()->isEnabled());
        // An inventory answer by itself grants nothing, even when it reports an order to recover.
        EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 0);
    }
}

// The player holds 300 honey and the pack costs 2300, so the inner shop opens with a need of 2000
// and remembers pack 1. Once 3300 honey are bought for 3 of the 10 diamonds, the inner shop closes
// and the heart purchase goes on by itself.
TEST_F(MoneyShopFixture, AHeartPackPaidInHoneyLeadsToTheHoneyPageThenPaysWithThePriceCheckedAgain) {
    startService();
    setPlayer(300, 10, 5);
    RefPtr<Shop> shop(openShop(MoneyShopPage::kHeart));  // kept after its delegate removes it
    buy(shop.get(), 1);  // 5 hearts for 2300 honey
    ASSERT_NE(dynamic_cast<GoldAlert*>(shop->alert(Shop::kLackAlertTag)), nullptr);
    press(shop.get(), Shop::kLackAlertTag);
    Shop* honey = shop->innerShop();
    ASSERT_NE(honey, nullptr);
    EXPECT_EQ(honey->getType(), MoneyShopPage::kGold);
    EXPECT_EQ(honey->getNeed(), 2000);
    // The pack waiting to be bought, kept so the purchase can resume without another tap.
    EXPECT_EQ(honey->getPendingIndex(), 1);
    EXPECT_TRUE(packItem(honey, 0)->isEnabled()) << "3300 honey cover the 2000 lacking";
    seconds(1.6);
    buy(honey, 0);  // 3300 honey for 3 diamonds
    press(honey, Shop::kBuyConfirmTag);
    seconds(1);
    EXPECT_EQ(shop->innerShop(), nullptr);
    EXPECT_EQ(shop->alert(Shop::kLackAlertTag), nullptr);
    seconds(1);
    EXPECT_EQ(selects_, std::vector<int>{5});
    // Leaves 1300: the honey bought is added before the hearts are paid for, and the price is
    // taken once.
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 300 + 3300 - 2300);
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 7);
    EXPECT_EQ(storedMoney("gold"), 1300);
    // The 5 hearts held at the start and the 5 in the pack.
    EXPECT_EQ(storedHearts(), 10);
}

TEST_F(MoneyShopFixture, PacksThatCannotBePaidOrWouldOverfillTheHeartsChargeNothing) {
    startService();
    setPlayer(30000, 0, 95);
    Shop* shop = openShop(MoneyShopPage::kHeart);
    // Honey is plentiful here, so only the heart limit can stop this pack.
    buy(shop, 1);  // 95 + 5 > 99
    EXPECT_EQ(alerts(shop), std::vector<int>{Shop::kHeartFullTag});
    press(shop, Shop::kHeartFullTag);
    EXPECT_TRUE(alerts(shop).empty());
    buy(shop, 0);  // 95 + 1 fits
    EXPECT_EQ(alerts(shop), std::vector<int>{Shop::kBuyConfirmTag});
    // Declining the confirmation must leave the balance as it was and send no save, which the
    // UpdateUser count below shows.
    press(shop, Shop::kBuyConfirmTag, AlertLayer::kNoButton);
    EXPECT_TRUE(alerts(shop).empty());
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 30000);
    EXPECT_EQ(count("UpdateUser"), 0);

    Shop* honey = openShop(MoneyShopPage::kGold);
    buy(honey, 4);  // 70 diamonds, none held
    ASSERT_NE(dynamic_cast<DiamondAlert*>(honey->alert(Shop::kLackAlertTag)), nullptr);
    press(honey, Shop::kLackAlertTag, AlertLayer::kNoButton);
    EXPECT_TRUE(alerts(honey).empty());
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 0);
}

// With 2 diamonds against a price of 2.5, the need is the missing 0.5 rounded up to 1. A price cut
// down to a whole 2 would let the purchase through.
TEST_F(MoneyShopFixture, APriceOfTwoAndAHalfDiamondsIsNotCoveredByTwo) {
    // Set before the service and the shop start, so that both work with the fractional price.
    ContentTables::setConfig(content("2.5"));
    startService();
    setPlayer(0, 2, 5);
    Shop* shop = openShop(MoneyShopPage::kGold);
    buy(shop, 0);
    ASSERT_NE(dynamic_cast<DiamondAlert*>(shop->alert(Shop::kLackAlertTag)), nullptr);
    press(shop, Shop::kLackAlertTag);
    ASSERT_NE(shop->innerShop(), nullptr);
    EXPECT_EQ(shop->innerShop()->getNeed(), 1);
    // A need of 1 is met even by the smallest pack of 10 diamonds, so none is locked.
    for (int pack = 0; pack < 5; ++pack) EXPECT_TRUE(packItem(shop->innerShop(), pack)->isEnabled());
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 2);
}

TEST_F(MoneyShopFixture, PacksBelowTheNeedAreLockedAndAFailedSaveIsRetried) {
    startService();
    setPlayer(0, 20, 5);
    // A need of 40 locks the packs of 10 and 30; 60 is the first that covers it.
    Shop* shop = openShop(MoneyShopPage::kDiamond, 40);
    EXPECT_FALSE(packItem(shop, 0)->isEnabled());
    EXPECT_FALSE(packItem(shop, 1)->isEnabled());
    EXPECT_TRUE(packItem(shop, 2)->isEnabled());
    auto* normal = dynamic_cast<Sprite*>(packItem(shop, 0)->getNormalImage());
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->missingName(), "diamond_10_button_02.png");  // no pictures in tests: the name shows
    shop->removeFromParent();

    refuse("UpdateUser", -500);
    Shop* honey = openShop(MoneyShopPage::kGold);
    buy(honey, 1);
    press(honey, Shop::kBuyConfirmTag);
    frames(3);
    EXPECT_EQ(alerts(honey), std::vector<int>{Shop::kUpdateUserTag});
    // The purchase stays applied locally although its save failed, so the retry has only to save
    // it.
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 7000) << "kept locally";
    heal();
    press(honey, Shop::kUpdateUserTag);
    seconds(1);
    EXPECT_EQ(selects_, std::vector<int>{0});
    EXPECT_EQ(storedMoney("gold"), 7000);
    // 20 - 6 = 14: the retry saved the balance without charging a second time, which would have
    // left 8.
    EXPECT_EQ(storedMoney("dia"), 14);
}

// The request is already on its way when the shop goes, so the answer finds nobody to deliver to.
// It must not reach the freed shop, and nothing is granted or saved.
TEST_F(MoneyShopFixture, AShopFreedBeforeTheStoreAnswersCallsNothing) {
    startService();
    setPlayer(0, 0, 5);
    Shop* shop = openShop(MoneyShopPage::kDiamond);
    buy(shop, 0);
    shop->removeFromParent();  // freed: nothing else holds it
    frames(3);
    EXPECT_EQ(count("InAppPurchaseRequest"), 1);
    EXPECT_EQ(count("UpdatePrivateData"), 0);
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 0);
}

// In a window the sandbox store shows its own payment sheet first: the pack and its price, and
// nothing is charged unless the player pays; a cancel is the store's "cancelled" (no alert).
TEST_F(MoneyShopFixture, TheStoresPaymentSheetNamesThePackAndChargesOnlyWhenPaid) {
    startService();
    setPlayer(0, 0, 5);
    transport_->setPurchaseConfirmation(PaymentSheet::ask);
    Shop* shop = openShop(MoneyShopPage::kDiamond);
    // The cancel comes first and the same shop then pays, which also shows that a cancel leaves
    // the shop fit for another purchase.
    for (bool pay : {false, true}) {
        SCOPED_TRACE(pay ? "paid" : "cancelled");
        buy(shop, 1);
        frames(2);
        AlertLayer* sheet = PaymentSheet::shown();
        ASSERT_NE(sheet, nullptr);
        const auto texts = SceneSearch::texts(sheet);
        for (const char* line : {"다이아몬드 30개", "₩3,300"})
            EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
        // Holds in both rounds, because the cancelled round sends no request either.
        EXPECT_EQ(count("InAppPurchaseRequest"), 0) << "nothing reaches the store before the answer";
        // The sheet belongs to the host and not to the shop, so it is answered through its own
        // delegate instead of by pressing a shop alert.
        sheet->getDelegate()->alertButtonAction(sheet, pay ? AlertLayer::kYesButton : AlertLayer::kNoButton);
        seconds(0.6);
        EXPECT_EQ(PaymentSheet::shown(), nullptr);
        EXPECT_EQ(count("InAppPurchaseRequest"), pay ? 1 : 0);
        EXPECT_EQ(JxCommonUtil::getDiamondMoney(), pay ? 30 : 0);
        if (pay) {
            EXPECT_EQ(selects_, std::vector<int>{1}) << "the shop reported the purchase";
        } else {
            EXPECT_EQ(shop->getChildByTag(Shop::kIndicatorTag), nullptr);
            EXPECT_TRUE(alerts(shop).empty()) << "a cancel shows no alert";
        }
    }
}
