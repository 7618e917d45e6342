/*
 * Drives the in-game purchase offers on a real play screen, with an in-process host in place of
 * the server. The fixture installs three offers and a player with 7 diamonds. A test brings an
 * offer up, answers alerts found by their tags, and then checks diamonds, carried items and save
 * requests. A purchase runs from the offer to a confirm alert, which charges the diamonds and
 * sends a save; the grant follows the host's answer, so tests step the harness once before
 * checking it. The player data, configuration and transport live in shared singletons, which SetUp
 * fills and TearDown clears.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/BoardLayer.h"
#include "board/BoardRules.h"
#include "board/ZeluLayer.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "host/InProcessHost.h"
#include "play/PlayFixture.h"
#include "play/PlayPurchase.h"
#include "profile/JxCommonUtil.h"
#include "profile/ProfileDefaults.h"
#include "shop/MoneyShopLayer.h"
#include "ui/AlertLayer.h"

namespace {

using State = GameApplication::PlayState;
using Purchase = PlayPurchase;

// Values are stored as text, numbers included. A key left out stays absent, which the
// offered-level test tells apart from a key holding empty text.
RefPtr<Dictionary> entry(std::initializer_list<std::pair<const char*, const char*>> values) {
    auto d = Dictionary::create();
    for (auto [key, value] : values) d->setText(key, value);
    return d;
}

// A player with diamonds and item levels, a host that saves the private data (or refuses it
// while `refuseSaves`), and offers: 0 raises item 5 by one level, 1 gives item 12 level 1,
// the last is the time extension. Each costs 5 diamonds.
class PlayPurchaseTest : public PlayFixture {
protected:
    // The array position of an offer is the index that offerNewItem takes, so reordering these
    // entries changes what the tests offer.
    void SetUp() override {
        PlayFixture::SetUp();
        auto config = content();
        auto offers = Array::create();
        // The level "-1" is relative: it offers one level above the one the player has, as the
        // level table below pins down.
        offers->addObject(entry({{"contents", "thunder_upgrade_offer"}, {"animation", "upgraded_item_ani"},
                                 {"noOfAnimation", "27"}, {"button", "bm_diamond5_button"},
                                 {"yesAlert", "upgrade_board.png"}, {"price", "5"}, {"itemIndex", "5"},
                                 {"itemLevel", "-1"}}));
        // Here the level is absolute: level 1, offered while the player's own level is lower.
        offers->addObject(entry({{"contents", "crossfire_upgrade_offer"}, {"button", "bm_diamond5_button"},
                                 {"yesAlert", "upgrade_board.png"}, {"price", "5"}, {"itemIndex", "12"},
                                 {"itemLevel", "1"}}));
        offers->addObject(entry({{"contents", "time_release_item_bm_board"}, {"button", "bm_diamond5_button"},
                                 {"yesAlert", "time_release_item_bm_board.png"}, {"price", "5"}, {"itemIndex", "10"}}));
        config->setObject(offers, "playPurchaseArray");
        // Both the application and the content tables get the same dictionary, so the two lookups
        // cannot disagree about the offers.
        app().setConfigDic(config);
        ContentTables::setConfig(config);

        GameUserInfo::getInstance().reset();
        GameUserInfo::getInstance().userId = "1";
        GameUserInfo::getInstance().privateDic = ProfileDefaults::privateDic();
        // Seven diamonds pay for one offer and leave 2, so a balance of 2 means exactly one charge
        // and 7 means none.
        setDiamonds(7);
        // The answer must carry the request's own tag. The offset 6 skips the text "tag": itself,
        // and the value is cut at the next closing brace, so a request ending in "tag":3} yields
        // 3. This relies on the tag being the last field of its object.
        host_->setResponder([this](InProcessHost& host, const std::string& request) {
            const std::string tag = request.substr(request.find("\"tag\":") + 6);
            const std::string action = "{\"action\":\"UpdatePrivateData\",\"tag\":" + tag.substr(0, tag.find('}'));
            // The flag is read at the time of the request, so a test can refuse one save and
            // accept the next.
            if (refuseSaves) host.answerError(action + ",\"error\":{\"status\":-500,\"message\":\"\"}}");
            else host.answerSuccess(action + ",\"result\":{}}");
        });
        KakaoNativeExtension::getInstance().setTransport(host_);
    }
    void TearDown() override {
        // The responder captures this fixture, so the host is detached before the fixture goes
        // away. The singletons are reset as well, or the next test would inherit this player.
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        KakaoNativeExtension::getInstance().reset();
        KakaoResponseHandler::getInstance().reset();
        GameUserInfo::getInstance().reset();
        ContentTables::setConfig(nullptr);
        PlayFixture::TearDown();
    }

    static void setDiamonds(int n) { GameUserInfo::getInstance().privateDic->setInt("dia", n); }
    // The item number doubles as the position in the status array; setting item 5 changes the
    // sixth entry.
    static void setItemLevel(int item, int level) {
        JxCommonUtil::getItemStatusArray()->dictionaryAtIndex(static_cast<std::size_t>(item))->setInt("itemLevel", level);
    }
    // Gives null both when no child has the tag and when the child is not an alert.
    AlertLayer* alert(int tag) { return dynamic_cast<AlertLayer*>(play_->getChildByTag(tag)); }
    // Calls the purchase's alert handler directly instead of sending a touch, so it works whatever
    // lies on top. A failed ASSERT here leaves just this helper, and the calling test carries on.
    void press(int tag, int button = AlertLayer::kYesButton) {
        AlertLayer* shown = alert(tag);
        ASSERT_NE(shown, nullptr) << "no alert " << tag;
        play_->purchase().alertButtonAction(shown, button);
    }
    int saves() const {
        int n = 0;
        // Counts requests sent, whatever the answer: a refused save and its retry make 2. The
        // comparison adds 0 or 1 per request.
        for (const std::string& request : host_->requests()) n += request.find("UpdatePrivateData") != std::string::npos;
        return n;
    }
    // The carried items as "index:level" texts.
    static std::vector<std::string> carried() {
        std::vector<std::string> items;
        const Array* selected = app().selectedItemArray.get();
        for (std::size_t i = 0; i < selected->count(); ++i) {
            const Dictionary* item = selected->dictionaryAtIndex(i);
            items.push_back(item->textForKey("itemIndex") + ":" + item->textForKey("itemLevel"));
        }
        return items;
    }
    // An offer shown before the game's start (the loading page is still up).
    void showNewItemOffer(int index) {
        start();
        harness_->run(0.1);  // the screen is built behind the loading page
        ASSERT_TRUE(play_->isScreenReady());
        ASSERT_TRUE(play_->purchase().offerNewItem(index));
        // Drops the sounds made while the screen was built, so a later count of the ready sound
        // covers just what the offer's end sets off.
        audio_->clear();
    }

    std::shared_ptr<InProcessHost> host_ = std::make_shared<InProcessHost>();
    bool refuseSaves = false;
};

}  // namespace

// The rows fix the rule. An absent or empty level offers the level the player has. A plain number
// is offered when it lies above the player's level, so "2" at 1 gives 2 but "1" at 1 gives -1.
// "-1" offers one level more, up to 2: at 0 it gives 1, at 2 it gives -1. The result -1 stands for
// no offer.
TEST_F(PlayPurchaseTest, TheOfferedLevelFollowsThePlayersLevelOfTheItem) {
    struct Case {
        const char* itemLevel;  // nullptr: absent
        int playerLevel;
        int offered;
    };
    const Case cases[] = {{nullptr, 1, 1}, {"", 2, 2}, {"2", 1, 2}, {"1", 1, -1}, {"0", 0, -1},
                          {"-1", 0, 1}, {"-1", 1, 2}, {"-1", 2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.itemLevel ? c.itemLevel : "absent") + " at " + std::to_string(c.playerLevel));
        setItemLevel(5, c.playerLevel);
        auto offer = entry({{"itemIndex", "5"}});
        if (c.itemLevel) offer->setText("itemLevel", c.itemLevel);
        EXPECT_EQ(Purchase::getNewItemIndex(offer.get()), c.offered);
    }
    // Offer 0 is relative, so at level 2 it has nothing higher to give; offerNewItem then returns
    // false and puts up no alert.
    setItemLevel(5, 2);
    start();
    EXPECT_FALSE(play_->purchase().offerNewItem(0)) << "nothing to offer at level 2";
    EXPECT_EQ(alert(Purchase::kNewItemOfferTag), nullptr);
}

TEST_F(PlayPurchaseTest, AnAcceptedItemOfferReplacesTheCarriedItemOnceAndStartsTheGame) {
    // Item 5 is carried at level 0 ahead of item 3, so the final order can show whether the old
    // entry was replaced.
    app().selectedItemArray->addObject(entry({{"itemIndex", "5"}, {"itemLevel", "0"}}));
    app().selectedItemArray->addObject(entry({{"itemIndex", "3"}, {"itemLevel", "0"}}));
    showNewItemOffer(0);
    press(Purchase::kNewItemOfferTag);
    press(Purchase::kNewItemOfferTag);  // a second confirm opens nothing more
    EXPECT_NE(alert(Purchase::kConfirmTag), nullptr);
    // Keeps the alert alive after the first press takes it off the screen; without this reference
    // the second press would use a dangling pointer.
    RefPtr<AlertLayer> confirm(alert(Purchase::kConfirmTag));
    press(Purchase::kConfirmTag);
    play_->purchase().alertButtonAction(confirm.get(), AlertLayer::kYesButton);  // and charges nothing more
    // 7 - 5 = 2, already charged before the host's answer is processed.
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 2);
    harness_->step();
    EXPECT_EQ(saves(), 1);
    // The old "5:0" is gone and the new entry stands at the end, after item 3, so the same item is
    // not carried twice.
    EXPECT_EQ(carried(), (std::vector<std::string>{"3:0", "5:1"}));
    EXPECT_EQ(alert(Purchase::kNewItemOfferTag), nullptr);
    EXPECT_EQ(alert(Purchase::kConfirmTag), nullptr);
    EXPECT_EQ(audio_->count("playEffect", "sound/ready_go.mp3"), 1) << "the ready step runs";
}

TEST_F(PlayPurchaseTest, ARefusedOfferStartsTheGameAndClosingItsAlertsKeepsItOpen) {
    // Refusing takes two steps back: No on the confirm alert returns to the offer, and No on the
    // offer starts the game with no charge, save or item.
    showNewItemOffer(1);
    press(Purchase::kNewItemOfferTag);
    press(Purchase::kConfirmTag, AlertLayer::kNoButton);
    EXPECT_EQ(alert(Purchase::kConfirmTag), nullptr);
    ASSERT_NE(alert(Purchase::kNewItemOfferTag), nullptr) << "the offer stays";
    press(Purchase::kNewItemOfferTag, AlertLayer::kNoButton);
    EXPECT_EQ(alert(Purchase::kNewItemOfferTag), nullptr);
    EXPECT_EQ(audio_->count("playEffect", "sound/ready_go.mp3"), 1);
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 7);
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(carried().empty());
}

TEST_F(PlayPurchaseTest, AfterTheMoneyShopThePriceIsCheckedAgainBeforePaying) {
    // With 3 diamonds against a price of 5, Yes on the offer leads to the shortage alert instead
    // of the confirm alert, and Yes there opens the shop.
    setDiamonds(3);
    showNewItemOffer(1);
    press(Purchase::kNewItemOfferTag);
    EXPECT_EQ(alert(Purchase::kConfirmTag), nullptr);
    press(Purchase::kShortageTag);
    auto* shop = dynamic_cast<MoneyShopLayer*>(play_->getChildByTag(Purchase::kMoneyShopTag));
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getType(), MoneyShopPage::kDiamond);
    // The shop remembers offer 1 as pending, which is how the purchase can resume with the same
    // offer when the shop reports back.
    EXPECT_EQ(shop->getPendingIndex(), 1);
    // The shop reports a purchase, yet the diamonds still fall short (spent elsewhere).
    play_->purchase().moneyShopLayerSelect(shop, 0);
    EXPECT_EQ(play_->getChildByTag(Purchase::kMoneyShopTag), nullptr);
    EXPECT_EQ(alert(Purchase::kShortageTag), nullptr);
    // The shop's return leads to the confirm alert without proof that the diamonds suffice.
    // Confirming therefore compares 3 with 5 once more and falls back to the shortage alert, with
    // nothing charged or saved.
    press(Purchase::kConfirmTag);
    EXPECT_NE(alert(Purchase::kShortageTag), nullptr);
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 3);
    EXPECT_EQ(saves(), 0);

    press(Purchase::kShortageTag, AlertLayer::kNoButton);
    // Guards the boundary: a balance equal to the price must be enough and end at 0.
    setDiamonds(5);  // exactly the price
    press(Purchase::kNewItemOfferTag);
    press(Purchase::kConfirmTag);
    harness_->step();
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 0);
    EXPECT_EQ(carried(), std::vector<std::string>{"12:1"});
}

TEST_F(PlayPurchaseTest, AFailedSaveIsRetriedAndALevelGoneStaleKeepsThePlayersLevel) {
    // From level 1 the relative offer 0 promises level 2.
    setItemLevel(5, 1);
    showNewItemOffer(0);
    refuseSaves = true;
    press(Purchase::kNewItemOfferTag);
    press(Purchase::kConfirmTag);
    harness_->step();
    EXPECT_NE(alert(Purchase::kSaveFailedTag), nullptr);
    EXPECT_NE(alert(Purchase::kNewItemOfferTag), nullptr) << "nothing granted yet";
    // The 5 diamonds stay charged while the save is failing, so the retry must send the save again
    // without charging a second time.
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 2);
    refuseSaves = false;
    // At level 2 getNewItemIndex answers -1 for this offer. The item has been paid for, so it must
    // still be granted at the player's level 2 and not carried as "5:-1".
    setItemLevel(5, 2);  // upgraded meanwhile: "one level up" offers nothing now
    press(Purchase::kSaveFailedTag);
    harness_->step();
    // The refused save and its retry.
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 2) << "charged once";
    EXPECT_EQ(carried(), std::vector<std::string>{"5:2"});
}

TEST_F(PlayPurchaseTest, TheTimeExtensionIsOfferedOnceAndPlaysTenSecondsWithoutBeeps) {
    app().isMiniPlay = false;
    PlayLayer& play = startPlaying();
    app().playScore = 100;
    // The limits given to runUntilState are upper bounds with some slack; the call returns false
    // if the state is not reached in time.
    ASSERT_TRUE(runUntilState(State::AfterPlay, 70));
    harness_->run(0.1);
    ASSERT_NE(alert(Purchase::kTimeExtensionOfferTag), nullptr);
    press(Purchase::kTimeExtensionOfferTag);
    press(Purchase::kConfirmTag);
    harness_->step();
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 2);
    EXPECT_EQ(alert(Purchase::kTimeExtensionOfferTag), nullptr);
    ASSERT_TRUE(runUntilState(State::Playing, 5));
    EXPECT_TRUE(play.isTimeExtended());
    // Forgets the countdown sounds of the regular time, so the zero expected below speaks for the
    // extension alone.
    audio_->clear();
    // Fifteen seconds cover the ten extra ones. A second offer would hold the game in AfterPlay
    // and make this wait fail.
    ASSERT_TRUE(runUntilState(State::Results, 15)) << "no second offer holds the end";
    EXPECT_EQ(audio_->count("playEffect", "sound/1sec_beep.mp3") + audio_->count("playEffect", "sound/1sec_beep_2.mp3"), 0);
    EXPECT_EQ(alert(Purchase::kTimeExtensionOfferTag), nullptr);
    EXPECT_EQ(saves(), 1);
}

TEST_F(PlayPurchaseTest, ARefusedTimeExtensionEndsTheGame) {
    app().isMiniPlay = false;
    startPlaying();
    app().playScore = 100;
    ASSERT_TRUE(runUntilState(State::AfterPlay, 70));
    harness_->run(0.1);
    // Refusing must release the game into its results with the 7 diamonds untouched.
    press(Purchase::kTimeExtensionOfferTag, AlertLayer::kNoButton);
    EXPECT_TRUE(runUntilState(State::Results, 10));
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 7);
}

// A piece held through time up lands while the extension offer waits: its match test must not
// end the game under the offer, or the extension would be paid for and then refused.
TEST_F(PlayPurchaseTest, APieceReleasedUnderTheTimeExtensionOfferDoesNotEndTheGame) {
    app().isMiniPlay = false;
    PlayLayer& play = startPlaying();
    app().playScore = 100;
    BoardLayer& board = *play.board();
    // Stops shortly before time up, so that the touch below begins while the board still accepts
    // it.
    harness_->run(58);
    const int column = 2, row = 5;
    ASSERT_EQ(board.pieceAt(column, row)->itemMode, 0);
    // Rows count from the top while y grows upwards, hence the flip. The half cell aims at the
    // middle: column 2 lies 2.5 cells from the left, and row 5 lies kRows - 5.5 cells from the
    // bottom.
    const Vec2 centre(BoardRules::kCellWidthUnits * (column + 0.5f),
                      BoardRules::kCellHeightUnits * (BoardRules::kRows - 1 - row + 0.5f));
    // Turns board units into a window point by applying the board's scale and then its position.
    const Vec2 point = board.getPosition() + centre * board.getScale();
    // The finger stays down across time up; the release comes once the offer is showing.
    harness_->touchBegan(point);
    ASSERT_TRUE(runUntilState(State::AfterPlay, 10));
    harness_->run(0.1);
    ASSERT_NE(alert(Purchase::kTimeExtensionOfferTag), nullptr);
    harness_->touchEnded(point);
    // Gives the released piece time to land and run its match test before the state is checked.
    harness_->run(2);
    EXPECT_EQ(app().playState, State::AfterPlay) << "the results wait for the offer's answer";
    press(Purchase::kTimeExtensionOfferTag);
    press(Purchase::kConfirmTag);
    harness_->step();
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 2);
    ASSERT_TRUE(runUntilState(State::Playing, 5)) << "paid for, so extended";
    EXPECT_TRUE(play.isTimeExtended());
}
