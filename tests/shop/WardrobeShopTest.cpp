/*
 * Opens the accessory and weapon shops over a running scene and drives them through their
 * handlers: trying on, buying, running short of money and leaving. Two copies of the profile are
 * compared throughout, the one in the game's memory, read through JxCommonUtil, and the one the
 * service stored. The first changes at once, the second after an upload that takes frames, so the
 * tests wait before they read it. Uploads can be made to fail by name until heal is called, which
 * lets the tests follow a retry. A recorder stands in as the shops' delegate and notes how each
 * was left.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "shop/MoneyShopLayer.h"
#include "shop/MoneyShopPage.h"
#include "shop/MyRoomShopLayer.h"
#include "shop/RoomFixture.h"
#include "service/EconomyLedger.h"
#include "shop/WeaponShopLayer.h"
#include "support/SceneSearch.h"
#include "ui/DiamondAlert.h"
#include "ui/PriceTag.h"
#include "ui/GoldAlert.h"
#include "ui/StrokeLabel.h"
#include "ui/TableView.h"

namespace {

// Serves as delegate for both kinds of shop and funnels their exits into one record. It takes the
// shop off its parent, which gives up the scene's hold on it, so a pointer from open() should not
// be used once the exit has been counted.
struct ExitRecorder : MyRoomShopLayerDelegate, WeaponShopLayerDelegate {
    int exits = 0;
    // True when the player left for the other shop, false when he went back.
    bool lastMove = false;
    void myRoomShopLayerExit(MyRoomShopLayer* shop, bool move) override { record(shop, move); }
    void weaponShopLayerExit(WeaponShopLayer* shop, bool move) override { record(shop, move); }
    void record(Node* shop, bool move) {
        ++exits;
        lastMove = move;
        shop->removeFromParent();
    }
};

// Builds the item a row's button would pass to the handler: rows count from 0, tags from 1, so row
// 2 gets tag 3. The returned RefPtr keeps the item alive until the call that uses it is over.
RefPtr<MenuItem> rowItem(int row) {
    auto item = MenuItem::create();
    item->setTag(row + 1);
    return item;
}

// Rows of the accessory list with the shop content: the goods a level-1 player is offered.
enum Row { kYellow = 0, kBowtie = 1, kRed = 2, kRibbon = 3, kGlasses = 4 };

} // namespace

// Opens either shop as a child of the running scene and answers its alerts. The helpers take tags,
// since the shops keep their boards, alerts and labels as tagged children.
class WardrobeShopTest : public RoomFixture {
protected:
    template <class Shop>
    Shop* open() {
        auto shop = Shop::create();
        shop->setDelegate(&recorder_);
        Director::getInstance().getRunningScene()->addChild(shop, 100);
        frames(2);
        // The local reference ends here; the plain pointer stays valid because the scene now holds
        // the shop.
        return shop.get();
    }
    MyRoomShopLayer* accessories() { return open<MyRoomShopLayer>(); }
    WeaponShopLayer* weapons() { return open<WeaponShopLayer>(); }
    static AlertLayer* alertOn(Node* shop, int tag) { return dynamic_cast<AlertLayer*>(shop->getChildByTag(tag)); }
    void answer(Node* shop, int tag, int button) {
        AlertLayer* shown = alertOn(shop, tag);
        ASSERT_NE(shown, nullptr) << "alert " << tag;
        // The shop arrives as a plain Node, so the cast finds its delegate side. The frames
        // afterwards let the alert close and whatever follows from the answer begin.
        dynamic_cast<AlertLayerDelegate*>(shop)->alertButtonAction(shown, button);
        frames(3);
    }
    static std::string defenceLabel(MyRoomShopLayer* shop) {
        auto* label = dynamic_cast<StrokeLabel*>(shop->boardLayer()->getChildByTag(MyRoomShopLayer::kDefenceLabelTag));
        return label ? label->getString() : "(none)";
    }
    static std::string moneyLabel(WardrobeShopLayer* shop) {
        auto* label = dynamic_cast<Label*>(shop->boardLayer()->getChildByTag(WardrobeShopLayer::kMoneyLabelTag));
        return label ? label->getString() : "(none)";
    }

    ExitRecorder recorder_;
};

// Red costs exactly 1,000,000 and is still priced in honey, while the ribbon costs one diamond.
// Each is tried with just enough of its own currency and then with too little, where plenty of the
// other currency must not help: neither 50 diamonds for red nor 5,000,000 honey for the ribbon.
TEST_F(WardrobeShopTest, PricesAtTheMillionBorderChooseTheCurrencyAndEqualMoneyIsEnough) {
    struct Case {
        int row;
        int gold, dia;
        bool diamonds;
        long long amount;
        int shownTag;  // the buy board (5) or a shortage alert
    };
    const Case cases[] = {
        {kRed, 1'000'000, 0, false, 1'000'000, WardrobeShopLayer::kBuyAlert},
        {kRed, 999'999, 50, false, 1'000'000, 6},
        {kRibbon, 0, 1, true, 1, WardrobeShopLayer::kBuyAlert},
        {kRibbon, 5'000'000, 0, true, 1, 7},
    };
    enter(0, 0);
    MyRoomShopLayer* shop = accessories();
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " gold " + std::to_string(c.gold));
        // Adds the difference to reach the wanted balance: going from the first case to the second
        // adds 999,999 - 1,000,000 = -1.
        JxCommonUtil::addGoldMoney(c.gold - JxCommonUtil::getGoldMoney());
        JxCommonUtil::addDiamondMoney(c.dia - JxCommonUtil::getDiamondMoney());
        EXPECT_EQ(shop->priceOfRow(c.row), (ContentTables::Price{c.diamonds, c.amount}));
        TableViewCell* cell = shop->list()->cellAtIndex(static_cast<unsigned>(c.row));
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(RankingArt::shows(cell->getChildByTag(WardrobeShopLayer::kCurrencyTag),
                                      c.diamonds ? "diamond_on_item_cell.png" : "honeypot_on_item_cell.png"));
        auto* price = dynamic_cast<Label*>(cell->getChildByTag(WardrobeShopLayer::kPriceTag));
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->getString(), Common::formatedString(c.amount));

        shop->tableBuyAction(rowItem(c.row).get());
        // The list is locked while an alert is up, so that no second row can be pressed beneath
        // it, and must be released by the answer. All cases share one shop, so a lock left behind
        // would also spoil the next case.
        EXPECT_FALSE(shop->listTouchable());
        AlertLayer* shown = alertOn(shop, c.shownTag);
        ASSERT_NE(shown, nullptr);
        if (c.shownTag == WardrobeShopLayer::kBuyAlert) {
            const auto texts = SceneSearch::texts(shown);
            const std::string price = PriceTag::text(c.diamonds ? PriceTag::Currency::Diamond : PriceTag::Currency::Gold, c.amount);
            EXPECT_NE(std::find(texts.begin(), texts.end(), price), texts.end()) << "the buy board says " << price;
        } else if (c.shownTag == 6) {
            // Tag 6 belongs to the shortage of honey, tag 7 to the shortage of diamonds.
            EXPECT_NE(dynamic_cast<GoldAlert*>(shown), nullptr);
        } else if (c.shownTag == 7) {
            EXPECT_NE(dynamic_cast<DiamondAlert*>(shown), nullptr);
        }
        answer(shop, c.shownTag, AlertLayer::kNoButton);
        EXPECT_TRUE(shop->listTouchable());
        EXPECT_EQ(JxCommonUtil::getGoldMoney(), c.gold) << "closing changes nothing";
        EXPECT_EQ(JxCommonUtil::getDiamondMoney(), c.dia);
    }
}

TEST_F(WardrobeShopTest, ListsOnlyGoodsOfThePlayersLevelAndTellsTheirPositions) {
    enter(0, 0);
    MyRoomShopLayer* shop = accessories();
    ASSERT_EQ(shop->goodsCount(), 5) << "the level-3 cap and the level -1 top hat are not listed";
    for (int row = 0; row < 5; ++row) {
        // The five offered goods are the first five of the table, so row and table position agree
        // here. They part once a good is skipped: with the top hat offered as well, row 5 stands
        // for entry 6.
        EXPECT_EQ(shop->entryOfRow(row), row);
        EXPECT_EQ(ContentTables::accessories()->dictionaryAtIndex(static_cast<std::size_t>(row))->intForKey("index"), row);
    }
}

TEST_F(WardrobeShopTest, TryOnAndTakeOffChangeTheSlotPreviewAndTotalDefence) {
    enter(0, 0);
    MyRoomShopLayer* shop = accessories();
    std::string before = defenceLabel(shop);
    shop->tableSelectAction(rowItem(kGlasses).get());
    // A slot stores the good's table position plus one, which leaves 0 free to mean that nothing
    // is worn.
    EXPECT_EQ(JxCommonUtil::getWearIndex("WG"), kGlasses + 1);
    EXPECT_EQ(defenceLabel(shop), std::to_string(std::stoi(before) + 2)) << "try-ons count in the total";
    EXPECT_TRUE(shop->preview("WG")->isFrameDisplayed(JxCommonUtil::makeAccessoryFrame("WG").get()));
    EXPECT_EQ(audio_->count("playEffect", "sound/wear_item.mp3"), 1);
    EXPECT_FLOAT_EQ(shop->powerFlash(), MyRoomShopLayer::kFlashStart);
    // Runs just past the two seconds of the fade, so the picture must have reached exactly 0.
    seconds(2.1);
    EXPECT_FLOAT_EQ(shop->powerFlash(), 0) << "the power picture fades out by 2 s";

    // The same row pressed again takes the good off; trying on and taking off share one handler.
    shop->tableSelectAction(rowItem(kGlasses).get());
    EXPECT_EQ(JxCommonUtil::getWearIndex("WG"), 0);
    EXPECT_EQ(defenceLabel(shop), before);
    EXPECT_EQ(audio_->count("playEffect", "sound/takeoff_item.mp3"), 1);
}

// Follows one purchase through two failed uploads and a successful one. The glasses cost 1,200, so
// 5,000 becomes 3,800 once and has to stay there whichever attempt gets through.
TEST_F(WardrobeShopTest, APurchaseWhoseSaveFailsTwiceIsChargedOnceAndUploadsOnlyWhatWasBought) {
    enter(5000, 3);
    MyRoomShopLayer* shop = accessories();
    shop->tableSelectAction(rowItem(kRibbon).get());  // a diamond try-on, not bought
    ASSERT_EQ(JxCommonUtil::getWearIndex("WH"), kRibbon + 1);
    fail("UpdateUser");
    shop->tableBuyAction(rowItem(kGlasses).get());
    answer(shop, WardrobeShopLayer::kBuyAlert, AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([&] { return alertOn(shop, WardrobeShopLayer::kPurchaseSaveAlert) != nullptr; }));
    // The price is taken in memory before the upload succeeds and is not given back when it fails;
    // the retry sends the purchase that was already made.
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 3800);
    answer(shop, WardrobeShopLayer::kPurchaseSaveAlert, AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([&] { return alertOn(shop, WardrobeShopLayer::kPurchaseSaveAlert) != nullptr; }));
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 3800) << "a retried save charges nothing";
    heal();
    answer(shop, WardrobeShopLayer::kPurchaseSaveAlert, AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([&] { return shop->listTouchable(); }));

    // The first attempt, the failed retry and the one after heal.
    EXPECT_EQ(count("UpdateUser"), 3);
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 3800);
    EXPECT_EQ(storedMoney("gold"), 3800);
    EXPECT_EQ(storedWorn("AD", "WG"), kGlasses + 1) << "the bought glasses are uploaded";
    // Memory and store differ on purpose at this point: an unpaid good is left out of the upload,
    // yet the player goes on wearing it in the shop.
    EXPECT_EQ(storedWorn("AD", "WH"), 0) << "the unpaid ribbon is not";
    EXPECT_EQ(JxCommonUtil::getWearIndex("WH"), kRibbon + 1) << "but stays on while browsing";
    EXPECT_TRUE(JxCommonUtil::isPurchasedAccessory(kGlasses));
    EXPECT_EQ(moneyLabel(shop), "3,800");
    // The sound belongs to the purchase and is not repeated by the retries.
    EXPECT_EQ(audio_->count("playEffect", "sound/buy_item.mp3"), 1);
}

// Honey the service never granted (edited into the game's memory) buys nothing: the upload is
// refused, the connection board shows, and the game's profile is the one the service keeps.
TEST_F(WardrobeShopTest, AGoodBoughtWithHoneyNobodyGrantedIsRefusedAndTheKeptProfileReturns) {
    enter(100, 0);
    MyRoomShopLayer* shop = accessories();
    const std::string kept = storedColumn("private_data");
    // Raises the balance in the game's memory alone, so the service still counts 100 and cannot
    // cover the 1,200 of the glasses.
    JxCommonUtil::addGoldMoney(5000);
    shop->tableBuyAction(rowItem(kGlasses).get());
    answer(shop, WardrobeShopLayer::kBuyAlert, AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([&] { return alertOn(shop, WardrobeShopLayer::kPurchaseSaveAlert) != nullptr; }));
    // Without the refusal 100 + 5,000 - 1,200 = 3,900 would remain in memory. Unlike an upload
    // that merely failed, a refused one undoes the purchase and brings the service's balance back.
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 100);
    EXPECT_FALSE(JxCommonUtil::isPurchasedAccessory(kGlasses));
    EXPECT_EQ(storedColumn("private_data"), kept) << "the stored profile stays";
}

TEST_F(WardrobeShopTest, LeavingAsksOnlyWithUnpaidTryOnsAndTakesThemOff) {
    enter(0, 0);
    MyRoomShopLayer* shop = accessories();
    shop->tableSelectAction(rowItem(kGlasses).get());
    shop->backButtonAction(nullptr);
    ASSERT_NE(alertOn(shop, WardrobeShopLayer::kLeaveAlert), nullptr);
    // On this board yes means staying and no means leaving without the unpaid goods.
    answer(shop, WardrobeShopLayer::kLeaveAlert, AlertLayer::kYesButton);
    EXPECT_EQ(JxCommonUtil::getWearIndex("WG"), kGlasses + 1) << "staying keeps the try-on";
    EXPECT_EQ(recorder_.exits, 0);

    shop->switchButtonAction(nullptr);
    answer(shop, WardrobeShopLayer::kSwitchAlert, AlertLayer::kNoButton);
    // The try-on comes off with the answer, before the exit, so that the upload which precedes the
    // exit no longer contains it.
    EXPECT_EQ(JxCommonUtil::getWearIndex("WG"), 0);
    // The exit is reported once the save is through, hence the wait.
    ASSERT_TRUE(framesUntil([&] { return recorder_.exits == 1; }));
    EXPECT_TRUE(recorder_.lastMove);
    EXPECT_EQ(count("UpdatePublicData"), 1);
    EXPECT_EQ(storedWorn("AD", "WG"), 0);

    // Starts the counts afresh, so the single upload expected below belongs to the second visit
    // alone. It shows that leaving saves even when nothing was tried on.
    clearActions();
    MyRoomShopLayer* again = accessories();
    again->backButtonAction(nullptr);
    EXPECT_EQ(alertOn(again, WardrobeShopLayer::kLeaveAlert), nullptr) << "nothing unpaid: no question";
    ASSERT_TRUE(framesUntil([&] { return recorder_.exits == 2; }));
    EXPECT_FALSE(recorder_.lastMove);
    EXPECT_EQ(count("UpdatePublicData"), 1);
}

// An unpaid try-on gives its slot back to the bought good worn before it, whether that was
// worn when the shop opened or bought in it, not to nothing.
TEST_F(WardrobeShopTest, LeavingAfterATryOnPutsBackTheBoughtGoodOfThatSlot) {
    // The top hat offered too: a second good for the ribbon's slot.
    app().configDic()->arrayForKey("accessoryArray")->dictionaryAtIndex(6)->setText("level", "0");
    // A row, not a table position: the entry before the top hat is not offered, so row 5 leads to
    // entry 6 and is worn as 7.
    constexpr int kTopHat = 5;
    enter(5000, 3);
    MyRoomShopLayer* shop = accessories();
    shop->tableBuyAction(rowItem(kRibbon).get());
    answer(shop, WardrobeShopLayer::kBuyAlert, AlertLayer::kYesButton);
    // Waits for the list to be released and the upload to be counted, so the ribbon is bought and
    // saved before the top hat goes on.
    ASSERT_TRUE(framesUntil([&] { return shop->listTouchable() && count("UpdateUser") == 1; }));
    ASSERT_EQ(JxCommonUtil::getWearIndex("WH"), kRibbon + 1);
    // Two rounds, because the good to return to can come from two moments: in the first the ribbon
    // was bought after the shop had opened, in the second it was already worn at the opening. The
    // first round's exit removes the shop, so the second opens a new one.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit == 0 ? "bought in this visit" : "worn when the shop opened");
        // Remembered per round, as the recorder goes on counting across both visits.
        const int exits = recorder_.exits;
        if (visit == 1) shop = accessories();
        shop->tableSelectAction(rowItem(kTopHat).get());
        ASSERT_EQ(JxCommonUtil::getWearIndex("WH"), 7);
        shop->backButtonAction(nullptr);
        answer(shop, WardrobeShopLayer::kLeaveAlert, AlertLayer::kNoButton);
        ASSERT_TRUE(framesUntil([&] { return recorder_.exits == exits + 1; }));
        EXPECT_EQ(JxCommonUtil::getWearIndex("WH"), kRibbon + 1);
        EXPECT_EQ(storedWorn("AD", "WH"), kRibbon + 1);
    }
}

TEST_F(WardrobeShopTest, AFailedSaveBeforeLeavingIsRetriedFromItsAlert) {
    enter(0, 0);
    MyRoomShopLayer* shop = accessories();
    fail("UpdatePublicData");
    shop->backButtonAction(nullptr);
    // The shop stays open under this alert while the save has not succeeded.
    ASSERT_TRUE(framesUntil([&] { return alertOn(shop, WardrobeShopLayer::kLeaveSaveAlert) != nullptr; }));
    heal();
    // Yes repeats the save, and the exit follows without the back button being pressed again.
    answer(shop, WardrobeShopLayer::kLeaveSaveAlert, AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([&] { return recorder_.exits == 1; }));
    EXPECT_FALSE(recorder_.lastMove);
}

// Differs from the accessories: a weapon can be exchanged but not taken off, so the carried one
// ignores a touch and undoing a try-on returns to the weapon of the opening instead of to 0.
TEST_F(WardrobeShopTest, WeaponTryOnIsUndoneOnLeavingAndTheCarriedWeaponCannotBePutDown) {
    enter(0, 0);
    WeaponShopLayer* shop = weapons();
    ASSERT_EQ(shop->goodsCount(), 3);
    // Weapons are numbered from 1 as well: entry 0 is weapon 1, and the third row gives 3.
    EXPECT_EQ(shop->weaponOnEntry(), 1);
    shop->tableSelectAction(rowItem(0).get());
    EXPECT_EQ(JxCommonUtil::getIndexOfSelectedWeapon(), 1) << "touching the carried weapon does nothing";
    EXPECT_EQ(audio_->count("playEffect", "sound/wear_item.mp3"), 0);

    shop->tableSelectAction(rowItem(2).get());
    EXPECT_EQ(JxCommonUtil::getIndexOfSelectedWeapon(), 3);
    EXPECT_TRUE(RankingArt::shows(shop->boardLayer()->getChildByTag(WeaponShopLayer::kPowerBonusTag), "attack_plus_12.png"));
    shop->backButtonAction(nullptr);
    answer(shop, WardrobeShopLayer::kLeaveAlert, AlertLayer::kNoButton);
    // Checked before waiting for the exit, since the old weapon has to be back in hand by the time
    // the profile is uploaded.
    EXPECT_EQ(JxCommonUtil::getIndexOfSelectedWeapon(), 1) << "the weapon of the opening is carried again";
    ASSERT_TRUE(framesUntil([&] { return recorder_.exits == 1; }));
    EXPECT_EQ(storedWorn("PD", "WP"), 1);
}

// The weapon takes all 5 diamonds. Ownership is asked by table position, 2, while the worn slot
// stores 3 for the same weapon.
TEST_F(WardrobeShopTest, AWeaponBoughtWithDiamondsIsCarried) {
    enter(0, 5);
    WeaponShopLayer* shop = weapons();
    EXPECT_EQ(moneyLabel(shop), "5") << "the weapon shop shows diamonds";
    shop->tableBuyAction(rowItem(2).get());
    answer(shop, WardrobeShopLayer::kBuyAlert, AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([&] { return shop->listTouchable(); }));
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 0);
    EXPECT_TRUE(JxCommonUtil::isPurchasedWeapon(2));
    EXPECT_EQ(storedWorn("PD", "WP"), 3);
    EXPECT_EQ(storedMoney("dia"), 0);
}

TEST_F(WardrobeShopTest, AShortageOpensTheMoneyShopForTheDifferenceAndBuysOnceItCovers) {
    enter(1000, 0);
    MyRoomShopLayer* shop = accessories();
    shop->tableBuyAction(rowItem(kGlasses).get());
    answer(shop, 6, AlertLayer::kYesButton);
    auto* money = dynamic_cast<MoneyShopLayer*>(shop->getChildByTag(WardrobeShopLayer::kMoneyShopForGold));
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->getType(), MoneyShopPage::kGold);
    // The glasses cost 1,200 and 1,000 is at hand, so the money shop is opened for 200.
    EXPECT_EQ(money->getNeed(), 200);

    // Reporting a selection makes the shop compare price and balance again; the balance is still
    // 1,000, so the purchase keeps waiting.
    shop->moneyShopLayerSelect(money, 0);  // bought too little: nothing happens, the shop stays
    EXPECT_EQ(shop->getChildByTag(WardrobeShopLayer::kMoneyShopForGold), money);
    EXPECT_FALSE(JxCommonUtil::isPurchasedAccessory(kGlasses));
    // 500 honey from a gift the message server handed out, which the service granted (the money
    // shop's own exchanges are tested with it).
    ASSERT_TRUE(service_->runInTransaction([](ServiceStore& store, long long now) {
        EconomyLedger(store).grantEventGift(store.queryInteger("SELECT user_id FROM accounts WHERE kind = 0", {}), "honey",
                                            500, now);
    }));
    // The game's balance follows the gift the service has just booked. With this line alone the
    // upload would be refused, as for the honey nobody granted.
    JxCommonUtil::addGoldMoney(500);
    // Now 1,500 covers the price, and the waiting purchase goes through without asking again:
    // 1,500 - 1,200 = 300.
    shop->moneyShopLayerSelect(money, 0);
    EXPECT_EQ(shop->getChildByTag(WardrobeShopLayer::kMoneyShopForGold), nullptr);
    EXPECT_EQ(shop->getChildByTag(6), nullptr) << "the shortage alert goes with it";
    EXPECT_TRUE(JxCommonUtil::isPurchasedAccessory(kGlasses));
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 300);
    // Memory already says 300; the stored balance follows when the upload arrives.
    ASSERT_TRUE(framesUntil([&] { return storedMoney("gold") == 300; }));
}
