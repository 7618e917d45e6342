/*
 * Drives the item selection before a game: ticking items for gold, unlocking them for diamonds and
 * starting the play. The fixture supplies a small item table, matching status entries and a known
 * balance, then opens the screen on them. Tests call the layer's actions directly, confirm the
 * alerts that appear and answer the save requests by hand, so each failure and retry happens at a
 * chosen moment. What is checked is the money, the profile and the choice left in GameApplication,
 * besides the child layers that open.
 */
#include <gtest/gtest.h>

#include "play/MissionLayer.h"
#include "play/PlayLayer.h"
#include "play/ProfilePlayFixture.h"
#include "play/SelectLayer.h"
#include "profile/JxCommonUtil.h"
#include "shop/MoneyShopLayer.h"
#include "ui/DiamondAlert.h"
#include "ui/GoldAlert.h"

namespace {

// Items 0..13: item 9 needs level 99 (unlockable for 5 diamonds), item 12 level 99 and cannot be
// unlocked; items 8 and 9 act on the board.
RefPtr<Dictionary> content(int items = 14) {
    auto array = Array::create();
    for (int i = 0; i < items; ++i) {
        auto item = Dictionary::create();
        item->setText("image4Select", i % 2 ? "freeze" : "paint");
        // Each item has its own price, so a wrong charge or refund shows up in the balance.
        item->setInt("price", 100 + i);
        item->setInt("minLevel", i == 9 || i == 12 ? 99 : 1);
        item->setInt("unlockPrice", i == 12 ? -1 : 5);
        if (i == 8 || i == 9) item->setText("ani4Play", "1");
        array->addObject(item);
    }
    auto config = Dictionary::create();
    config->setObject(array, "itemArray");
    return config;
}

}  // namespace

TEST(SelectLayerLayout, ShowsTwoRowsOfHalfTheItemsPastTheSeventh) {
    using Rows = std::vector<std::vector<int>>;
    EXPECT_EQ(SelectLayer::itemLayout(7), (Rows{{}, {}}));
    EXPECT_EQ(SelectLayer::itemLayout(8), (Rows{{}, {}}));
    // The first seven items are left out and the rest is halved, rounding down. 13 items leave 6,
    // so 3 in each row; 14 leave 7, which still gives 3 in each. Fewer than seven must not lead to
    // a negative row length.
    EXPECT_EQ(SelectLayer::itemLayout(13), (Rows{{7, 8, 9}, {10, 11, 12}}));
    EXPECT_EQ(SelectLayer::itemLayout(14), (Rows{{7, 8, 9}, {10, 11, 12}})) << "with an odd count the last is not shown";
    EXPECT_EQ(SelectLayer::itemLayout(0), (Rows{{}, {}}));
}

class SelectFixture : public ProfilePlayFixture {
protected:
    void SetUp() override {
        // The base resets GameApplication and the profile, so the item table, the statuses and the
        // money can only be set after it. All of them have to be there before the screen is
        // created.
        ProfilePlayFixture::SetUp();
        GameApplication::getInstance().setConfigDic(content());
        auto statuses = Array::create();
        for (int i = 0; i < 13; ++i) {  // item 13 has no status entry
            auto status = Dictionary::create();
            // Item 5 stands out with level 2, so the start test can tell that the level comes from
            // the status entry.
            status->setInt("itemLevel", i == 5 ? 2 : 1);
            status->setText("isPurchased", "0");
            statuses->addObject(status);
        }
        user().privateDic->setObject(statuses, "itemStatusArray");
        setMoney(1000, 10);
        harness_->director().pushScene(SelectLayer::scene());
        harness_->step(0);
        select_ = dynamic_cast<SelectLayer*>(harness_->director().getRunningScene()->getChildren().back().get());
        ASSERT_NE(select_, nullptr);
    }
    void TearDown() override {
        GameApplication::getInstance().setConfigDic(Dictionary::create());
        ProfilePlayFixture::TearDown();
    }
    static void setMoney(int gold, int diamonds) {
        // Adds the difference to the present balance, which may be negative: going from 1000 to
        // 107 adds -893.
        JxCommonUtil::addGoldMoney(gold - JxCommonUtil::getGoldMoney());
        JxCommonUtil::addDiamondMoney(diamonds - JxCommonUtil::getDiamondMoney());
    }
    // Passes the button as the sender, as a menu would, without depending on its position or on
    // layers above it.
    void touch(int index) { select_->itemAction(select_->itemButton(index)); }

    SelectLayer* select_ = nullptr;
};

TEST_F(SelectFixture, TicksArePaidAtOnceAndRefundedWithExactGoldEnough) {
    setMoney(107, 10);
    touch(7);  // costs 107
    EXPECT_TRUE(select_->isTicked(7));
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 0);
    touch(8);  // 108 > 0: the shortage alert, nothing paid
    EXPECT_FALSE(select_->isTicked(8));
    EXPECT_NE(dynamic_cast<GoldAlert*>(select_->getChildByTag(SelectLayer::kGoldAlertTag)), nullptr);
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 0);
    confirm(select_, SelectLayer::kGoldAlertTag);
    EXPECT_NE(dynamic_cast<MoneyShopLayer*>(select_->getChildByTag(SelectLayer::kTickShopTag)), nullptr);

    setMoney(1000, 10);
    // Each item is toggled ten times. Item 7 starts ticked, so the first touch refunds it: 1107,
    // then 999, 889 and 778 as 8, 10 and 11 are paid. The second half pays 7 again, 671, and
    // refunds the others: 779, 889 and 1000. The balance never falls short, so no touch is
    // refused.
    for (int round = 0; round < 5; ++round)
        for (int index : {7, 8, 10, 11, 7, 8, 10, 11}) touch(index);
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 1000);
    EXPECT_TRUE(select_->isTicked(7)) << "ticked before, toggled an even number of times";
}

TEST_F(SelectFixture, TheStartRecordsTheChoiceSavesAndStartsTheGame) {
    struct Case {
        std::vector<int> ticks;
        // Items 6 and 5 are recorded with every start, so two entries are the least. A ticked item
        // adds an entry only if it acts on the board; 10 and 11 switch the two flags instead. The
        // last row follows one with both flags on and so shows that a start also clears them.
        std::size_t entries;
        bool startBonus, hint;
    } cases[] = {
        {{}, 2, false, false},
        {{10, 11}, 2, true, true},
        {{8, 7}, 3, false, false},  // 8 acts on the board, 7 does not
    };
    GameApplication& app = GameApplication::getInstance();
    for (const Case& c : cases) {
        for (int index : c.ticks) touch(index);
        select_->startAction(nullptr);
        const std::string request = host_->requests().back();
        EXPECT_NE(request.find("UpdatePrivateData"), std::string::npos) << request;
        ASSERT_EQ(app.selectedItemArray->count(), c.entries);
        EXPECT_EQ(app.selectedItemArray->dictionaryAtIndex(0)->textForKey("itemIndex"), "6");
        EXPECT_EQ(app.selectedItemArray->dictionaryAtIndex(1)->textForKey("itemIndex"), "5");
        EXPECT_EQ(app.selectedItemArray->dictionaryAtIndex(1)->textForKey("itemLevel"), "2");
        if (c.entries == 3) {
            EXPECT_EQ(app.selectedItemArray->dictionaryAtIndex(2)->textForKey("itemIndex"), "8");
        }
        EXPECT_EQ(app.startBonusItemOn, c.startBonus);
        EXPECT_EQ(app.hintItemOn, c.hint);
        // A failed save offers the retry; the screen stays until the save succeeds.
        host_->answerError(R"({"action":"UpdatePrivateData","tag":25,"error":{"status":-500,"message":"down"}})");
        confirm(select_, SelectLayer::kStartRetryTag);
        // The start's save is answered with tag 25, and that of an unlock with -1 in the tests
        // below.
        host_->answerSuccess(R"({"action":"UpdatePrivateData","tag":25})");
        auto* mission = dynamic_cast<MissionLayer*>(select_->getChildByTag(SelectLayer::kMissionTag));
        ASSERT_NE(mission, nullptr) << "the slot machine opens once the choice is saved";
        // Long enough for the slot machine to stop; its start menu is there only afterwards.
        harness_->run(3.5);
        ASSERT_NE(mission->startMenu(), nullptr);
        mission->startAction(nullptr);
        harness_->run(0.8);
        EXPECT_EQ(user().privateDic->intForKey("missionIndex"), mission->missionIndex());
        EXPECT_NE(dynamic_cast<PlayLayer*>(harness_->director().getRunningScene()->getChildByTag(PlayLayer::kTag)), nullptr);
        // Leaves the game's scene and then the used selection, with a step between so that the
        // first change takes effect. Each row needs a new screen without ticks, and select_ must
        // be fetched again because it does not keep the old layer alive.
        harness_->director().popScene();
        harness_->step();
        harness_->director().popScene();
        harness_->director().pushScene(SelectLayer::scene());
        harness_->step(0);
        select_ = dynamic_cast<SelectLayer*>(harness_->director().getRunningScene()->getChildren().back().get());
    }
}

TEST_F(SelectFixture, LockedItemsUnlockWithDiamondsOrLeadToTheShop) {
    EXPECT_FALSE(select_->isAvailable(9));
    EXPECT_FALSE(select_->isAvailable(13)) << "no status entry: locked";
    // Asking about an item without a status must not create one, neither in the content nor in the
    // profile. Its minLevel of 1 does not open it.
    EXPECT_FALSE(GameApplication::getInstance().configDic()->arrayForKey("itemArray")->dictionaryAtIndex(13)->hasKey("status"));
    EXPECT_EQ(user().privateDic->arrayForKey("itemStatusArray")->count(), 13u) << "nothing stored for it";

    touch(12);  // cannot be unlocked
    EXPECT_EQ(select_->getChildByTag(SelectLayer::kUnlockAlertTag), nullptr);

    // One diamond short of the unlock price of 5, so the confirm leads to the shortage alert and
    // takes nothing.
    setMoney(1000, 4);
    touch(9);
    confirm(select_, SelectLayer::kUnlockAlertTag);
    EXPECT_NE(dynamic_cast<DiamondAlert*>(select_->getChildByTag(SelectLayer::kDiamondAlertTag)), nullptr);
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 4);
    confirm(select_, SelectLayer::kDiamondAlertTag);
    auto* shop = dynamic_cast<MoneyShopLayer*>(select_->getChildByTag(SelectLayer::kUnlockShopTag));
    ASSERT_NE(shop, nullptr);
    setMoney(1000, 6);  // diamonds bought in the shop
    // Stands in for the shop reporting a purchase. The layer then resumes the unlock that was
    // waiting and pays at once: 6 - 5 leaves 1. The item can be ticked below although the host has
    // not answered the save.
    select_->moneyShopLayerSelect(shop, 0);
    EXPECT_TRUE(select_->isAvailable(9));
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 1);
    EXPECT_EQ(user().privateDic->arrayForKey("itemStatusArray")->dictionaryAtIndex(9)->textForKey("isPurchased"), "1");
    EXPECT_NE(host_->requests().back().find("UpdatePrivateData"), std::string::npos);
    touch(9);
    EXPECT_TRUE(select_->isTicked(9));
}

TEST_F(SelectFixture, EnoughDiamondsUnlockAtOnceWithoutTheShop) {
    setMoney(1000, 5);  // the unlock price exactly
    touch(9);
    confirm(select_, SelectLayer::kUnlockAlertTag);
    EXPECT_TRUE(select_->isAvailable(9));
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 0);
    EXPECT_EQ(select_->getChildByTag(SelectLayer::kDiamondAlertTag), nullptr);
    EXPECT_EQ(select_->getChildByTag(SelectLayer::kUnlockShopTag), nullptr);
    ASSERT_NE(select_->getChildByTag(SelectLayer::kIndicatorTag), nullptr) << "saving";
    // The diamonds were paid before the save, so a failure neither returns them nor charges them
    // again; the retry only repeats the save.
    host_->answerError(R"({"action":"UpdatePrivateData","tag":-1,"error":{"status":-500,"message":"down"}})");
    confirm(select_, SelectLayer::kUnlockRetryTag);
    host_->answerSuccess(R"({"action":"UpdatePrivateData","tag":-1})");
    EXPECT_EQ(select_->getChildByTag(SelectLayer::kIndicatorTag), nullptr);
    EXPECT_EQ(user().privateDic->arrayForKey("itemStatusArray")->dictionaryAtIndex(9)->textForKey("isPurchased"), "1");
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 0) << "paid once";
}
