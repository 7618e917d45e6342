/*
 * Enters the player's room with chosen money and unlocked kings, presses its buttons, mostly by
 * calling their handlers, and compares the result with what the room shows, what the profile in
 * memory holds and what the service stored. Changes in memory can be read at once, but uploads and
 * board movements take frames, so the tests wait with framesUntil or seconds before they look at
 * those. The number of uploads is checked as well, to catch a save that is missing or sent twice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "play/GameReplay.h"
#include "play/ReplayShelf.h"
#include "shop/MoneyShopLayer.h"
#include "shop/MoneyShopPage.h"
#include "shop/MyRoomLayer.h"
#include "shop/MyRoomShopLayer.h"
#include "shop/RoomFixture.h"
#include "shop/WeaponShopLayer.h"
#include "support/SceneSearch.h"
#include "ui/Gauge.h"
#include "ui/PriceTag.h"

class MyRoomLayerTest : public RoomFixture {
protected:
    // Each character of kings stands for one king, 1 meaning unlocked: "100" gives the first
    // alone, "110" the first two. The recorded actions are cleared once the board is down, so
    // later counts cover just what the test itself sets off. The checks are EXPECTs because an
    // ASSERT cannot be used in a function that returns a value; callers therefore test the pointer
    // themselves.
    MyRoomLayer* enterRoom(int gold, int dia, const std::string& kings = "100") {
        enter(gold, dia, kings);
        harness_->director().pushScene(MyRoomLayer::scene());
        frame();
        MyRoomLayer* room = topLayer<MyRoomLayer>();
        EXPECT_NE(room, nullptr);
        seconds(2.5);
        EXPECT_TRUE(room && room->boardIsDown());
        clearActions();
        return room;
    }
    // Kings count from 0 but their menu tags from 1, so king 1 is the item with tag 2.
    static void touchKing(MyRoomLayer* room, int king) {
        room->itemSelectAction(room->kingMenu()->getChildByTag(king + 1));
    }
    static Gauge* gauge(MyRoomLayer* room, int tag) { return dynamic_cast<Gauge*>(room->infoBoard()->getChildByTag(tag)); }
    static std::string label(MyRoomLayer* room, int tag) {
        auto* shown = dynamic_cast<Label*>(room->infoBoard()->getChildByTag(tag));
        // A label that is absent gives a text no check expects, so the test fails with a readable
        // message instead of a null access.
        return shown ? shown->getString() : "(none)";
    }
    // Hands the answer straight to the room as the alert's delegate. A missing alert ends this
    // helper alone; the calling test goes on to its next line.
    void answer(MyRoomLayer* room, int tag, int button) {
        auto* shown = dynamic_cast<AlertLayer*>(room->getChildByTag(tag));
        ASSERT_NE(shown, nullptr) << "alert " << tag;
        room->alertButtonAction(shown, button);
    }
    static void expectNear(Point a, Point b) {
        EXPECT_NEAR(a.x, b.x, 0.01f);
        EXPECT_NEAR(a.y, b.y, 0.01f);
    }
};

TEST_F(MyRoomLayerTest, OpensWithTheLightAtTheCurrentKingAndThePowersOnTheirGauges) {
    MyRoomLayer* room = enterRoom(0, 0);
    ASSERT_NE(room, nullptr);
    expectNear(room->circleSprite()->getPosition(), room->kingButtonPosition(0));
    // The light hangs 45 to the left of its king; the first king stands at 0, the second at 73.
    expectNear(room->lightSprite()->getPosition(), Common::sharedUtil().ccfp(-45, 0));
    EXPECT_TRUE(room->kingButtonShows(0, "01"));
    // A king's button has three looks: "01" for the selected king, "02" for one that is unlocked
    // but not selected, and "02_nonsale" for one still to be bought.
    EXPECT_TRUE(room->kingButtonShows(1, "02_nonsale"));
    // attack: king 10 + stone axe 2 of the best weapon 12 + the last king's 10; defence: the king's 4
    // (nothing bought is worn) of the best of each slot 1 + 1 + 2 + 3 and the last king's 9
    EXPECT_EQ(label(room, MyRoomLayer::kAttackLabelTag), "12/22");
    EXPECT_FLOAT_EQ(gauge(room, MyRoomLayer::kAttackGaugeTag)->getRate(), 12.0f / 22);
    EXPECT_EQ(label(room, MyRoomLayer::kDefenceLabelTag), "4/16");
}

// With all powers at zero the gauge's rate would be 0 / 0, which is NaN in floating point; the
// room has to show an empty gauge instead.
TEST_F(MyRoomLayerTest, AGaugeWithNothingToReachShowsEmpty) {
    auto content = shopContent("0");
    for (const char* table : {"KCA", "accessoryArray", "weaponArray"}) {
        Array* entries = content->arrayForKey(table);
        for (std::size_t i = 0; i < entries->count(); ++i) {
            entries->dictionaryAtIndex(i)->setText("power", "0");
            entries->dictionaryAtIndex(i)->setText("defencePower", "0");
        }
    }
    // The zeroed tables go in before the room is entered, so that its gauges are worked out from
    // them.
    app().setConfigDic(content);
    MyRoomLayer* room = enterRoom(0, 0);
    ASSERT_NE(room, nullptr);
    for (int tag : {MyRoomLayer::kAttackGaugeTag, MyRoomLayer::kDefenceGaugeTag}) {
        float rate = gauge(room, tag)->getRate();
        EXPECT_FALSE(std::isnan(rate));
        EXPECT_EQ(rate, 0);
    }
    EXPECT_EQ(label(room, MyRoomLayer::kAttackLabelTag), "0/0");
}

TEST_F(MyRoomLayerTest, TouchingTheCurrentKingShowsItsInformationAndChangesNothing) {
    MyRoomLayer* room = enterRoom(0, 0);
    ASSERT_NE(room, nullptr);
    touchKing(room, 0);
    EXPECT_NE(room->getChildByTag(MyRoomLayer::kKingInfoAlert), nullptr);
    answer(room, MyRoomLayer::kKingInfoAlert, AlertLayer::kYesButton);
    EXPECT_EQ(room->getChildByTag(MyRoomLayer::kKingInfoAlert), nullptr);
    // A few frames give an unwanted upload the chance to show up in the count below.
    frames(3);
    EXPECT_EQ(count("UpdatePublicData"), 0);
    EXPECT_EQ(JxCommonUtil::getKingIndex(), 0);
}

TEST_F(MyRoomLayerTest, TouchingAnUnlockedKingSelectsAndSavesIt) {
    MyRoomLayer* room = enterRoom(0, 0, "110");
    ASSERT_NE(room, nullptr);
    touchKing(room, 1);
    ASSERT_TRUE(framesUntil([&] { return room->kingButtonShows(1, "01"); }));
    EXPECT_TRUE(room->kingButtonShows(0, "02"));
    EXPECT_EQ(count("UpdatePublicData"), 1);
    // Reads the column the service stored and parses it with the game's own function, so the check
    // covers the upload and not just the memory.
    EXPECT_EQ(JxCommonUtil::getKingIndexFromPublicDic(JxCommonUtil::makePublicDic(storedColumn("public_data")).get()), 1);
    expectNear(room->lightSprite()->getPosition(), Common::sharedUtil().ccfp(73 - 45, 0));
    expectNear(room->circleSprite()->getPosition(), room->kingButtonPosition(1));
    // The defence of the selected king replaces the former one, 6 for 4, while the reachable total
    // of 16 does not depend on the selection.
    EXPECT_EQ(label(room, MyRoomLayer::kDefenceLabelTag), "6/16") << "bori's defence";
}

// The boundary case: 30 diamonds for a price of 30 leave 0. The next test starts with 29 and must
// be turned down.
TEST_F(MyRoomLayerTest, BuyingAKingWithExactlyItsPriceLeavesNoDiamonds) {
    MyRoomLayer* room = enterRoom(0, 30);
    ASSERT_NE(room, nullptr);
    touchKing(room, 1);
    const auto texts = SceneSearch::texts(room->getChildByTag(MyRoomLayer::kBuyKingAlert));
    EXPECT_NE(std::find(texts.begin(), texts.end(), PriceTag::text(PriceTag::Currency::Diamond, 30)), texts.end())
        << "the offer says its price";
    answer(room, MyRoomLayer::kBuyKingAlert, AlertLayer::kYesButton);
    // Money, ownership and sound change within the answer itself, before a frame has passed; the
    // board stays until later, and the stored money is read after it has gone.
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 0);
    EXPECT_TRUE(JxCommonUtil::isActiveKing(1));
    EXPECT_EQ(audio_->count("playEffect", "sound/unlock_character.mp3"), 1);
    ASSERT_TRUE(framesUntil([&] { return room->getChildByTag(MyRoomLayer::kBuyKingAlert) == nullptr; }, 400));
    EXPECT_TRUE(room->kingButtonShows(1, "01"));
    EXPECT_EQ(storedMoney("dia"), 0);
    EXPECT_EQ(count("UpdateUser"), 1);
}

TEST_F(MyRoomLayerTest, TooFewDiamondsForAKingShowTheDiamondAlertAndChangeNothing) {
    MyRoomLayer* room = enterRoom(0, 29);
    ASSERT_NE(room, nullptr);
    touchKing(room, 1);
    answer(room, MyRoomLayer::kBuyKingAlert, AlertLayer::kYesButton);
    EXPECT_NE(room->getChildByTag(MyRoomLayer::kDiamondAlert), nullptr);
    EXPECT_NE(room->getChildByTag(MyRoomLayer::kBuyKingAlert), nullptr) << "the buy board stays beneath";
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 29);
    EXPECT_FALSE(JxCommonUtil::isActiveKing(1));

    answer(room, MyRoomLayer::kDiamondAlert, AlertLayer::kYesButton);
    auto* money = dynamic_cast<MoneyShopLayer*>(room->getChildByTag(MyRoomLayer::kMoneyShopTag));
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->getType(), MoneyShopPage::kDiamond);
    // The shop is opened for the missing part, 30 - 29 = 1, and not for the whole price.
    EXPECT_EQ(money->getNeed(), 1);
    // Leaving without buying takes down both boards, so the player is not left with an offer that
    // still cannot be paid.
    room->moneyShopLayerExit(money);
    EXPECT_EQ(room->getChildByTag(MyRoomLayer::kDiamondAlert), nullptr);
    EXPECT_EQ(room->getChildByTag(MyRoomLayer::kBuyKingAlert), nullptr) << "leaving the shop ends the purchase";
}

TEST_F(MyRoomLayerTest, TheBackKeyWaitsWhileAShopIsOpenAndLeavesOtherwise) {
    MyRoomLayer* room = enterRoom(0, 0);
    ASSERT_NE(room, nullptr);
    // The button's menu and the item in it carry the same tag: the first lookup finds the menu on
    // the board, the second the item that the handler expects.
    room->topButtonAction(room->infoBoard()->getChildByTag(MyRoomLayer::kShopButtonTag)->getChildByTag(MyRoomLayer::kShopButtonTag));
    ASSERT_TRUE(framesUntil([&] { return room->shop() != nullptr; }));
    harness_->backKey();
    frame();
    EXPECT_EQ(topLayer<MyRoomLayer>(), room) << "the room stays while the shop is open";
    auto* shop = dynamic_cast<MyRoomShopLayer*>(room->shop());
    // Gives the accessory shop time to settle before its switch button is pressed.
    seconds(2.5);
    shop->switchButtonAction(nullptr);
    ASSERT_TRUE(framesUntil([&] { return dynamic_cast<WeaponShopLayer*>(room->shop()) != nullptr; }));
    // On a switch between the shops the room's board stays up; it comes down again once no shop
    // follows, as the wait after the back button checks.
    EXPECT_FALSE(room->boardIsDown()) << "the other shop opens with the board up";
    seconds(2.5);
    dynamic_cast<WardrobeShopLayer*>(room->shop())->backButtonAction(nullptr);
    ASSERT_TRUE(framesUntil([&] { return room->shop() == nullptr && room->boardIsDown(); }, 400));
    harness_->backKey();
    ASSERT_TRUE(framesUntil([&] { return topLayer<MyRoomLayer>() == nullptr; }));
    // The room was pushed over the home scene, so leaving it uncovers home again.
    EXPECT_NE(home(), nullptr);
}

// This test stands outside the fixture and builds its own harness, because measuring a text's
// width needs the engine running.
TEST(MyRoomNickname, ALongNicknameIsShortenedByWholeCharactersAndEndsInDots) {
    EngineHarness harness(Size{640, 960}, TimeValue{1'700'000'000, 0});
    EXPECT_EQ(MyRoomLayer::fittedNickname("짧은", 200), "짧은");
    std::string fitted = MyRoomLayer::fittedNickname("아주아주아주아주아주아주긴닉네임입니다", 200);
    // Stops here for a shorter text, as size() - 3 would wrap around to a huge unsigned number and
    // substr would throw.
    ASSERT_GE(fitted.size(), 3u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    // A Hangul syllable takes three bytes in UTF-8, so a remainder here would mean that the cut
    // went through the middle of a character.
    EXPECT_EQ((fitted.size() - 3) % 3, 0u) << "whole three-byte characters";
    EXPECT_LE(Label::create(fitted, "", 28)->getContentSize().width, 200);
}

// The best score is a button only while a best game is kept: touched, the host shows its replay.
TEST_F(MyRoomLayerTest, TheBestScoreTouchedShowsTheBestGamesReplay) {
    MyRoomLayer* room = enterRoom(0, 0);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->infoBoard()->getChildByTag(MyRoomLayer::kBestReplayTag), nullptr) << "no game kept yet";
    harness_->director().popScene();
    frame();

    // The folder has to exist before the replay can be saved into it.
    FileUtils::createDirectory(FileUtils::getInstance().getWritablePath() + "replays");
    GameReplay best;
    best.steps = {1.0f / 60};
    ASSERT_TRUE(best.save(ReplayShelf::player().bestPath()));
    // Enters the room a second time, now with a game kept, and expects the button that was absent
    // on the first visit.
    room = enterRoom(0, 0);
    ASSERT_NE(room, nullptr);
    auto* menu = dynamic_cast<Menu*>(room->infoBoard()->getChildByTag(MyRoomLayer::kBestReplayTag));
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->getChildren().empty());
    auto* item = dynamic_cast<MenuItem*>(menu->getChildren().front().get());
    ASSERT_NE(item, nullptr);
    const Rect box = item->boundingBox();
    // The item's box is given in the menu's coordinates, so the menu converts its middle to world
    // space. A real tap is used here, which also covers the way a touch takes to the button.
    harness_->tap(menu->convertToWorldSpace({box.midX(), box.midY()}));
    frame();
    EXPECT_EQ(host_->replaysShown, (std::vector<std::string>{ReplayShelf::player().bestPath()}));
}
