/*
 * Checks the message box by preparing the player and the messages in the service, opening the box
 * over home, and calling its button handlers directly. A message added after the box has opened is
 * seen only once the box asks again, so the tests call onExit and onEnter and then wait until the
 * table has the expected number of rows. Results are read in three places: the player's local
 * record, the private data stored by the service, and the count of requests sent since the last
 * clearActions. Comparing these tells a gift that was merely counted locally from one that was
 * also uploaded.
 */
#include "social/MessageBoxLayer.h"

#include "social/InvitationLayer.h"

#include "bridge/GameUserInfo.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/MenuItemSprite.h"
#include "profile/JxCommonUtil.h"
#include "server/MessageRoute.h"
#include "social/HomeFixture.h"
#include "social/RowParts.h"
#include "ui/TableView.h"

// The message box over the home screen, against the real game service (friends' hearts) and
// the real message server's deletion; the gift list comes from the fixture's stand-in answer.
class MessageBoxLayerTest : public HomeFixture {
protected:
    // Old messages are deleted before home is reached, so the box starts without hearts; a test
    // adds its own after this call. The returned pointer stays valid while home holds the box as
    // its child. Actions are cleared last, so later counts leave out the login and the opening.
    // Returns null if home was not reached, which callers must assert on.
    MessageBoxLayer* openBox(int gold, int gift, int hearts) {
        setPlayer(gold, 0, gift, hearts);
        clearServiceMessages();
        home_ = reachHome();
        if (!home_) return nullptr;
        auto box = MessageBoxLayer::create();
        home_->addChild(box, 20, IntroLayer::kMessageBoxTag);
        frames(3);
        clearActions();
        return box.get();
    }
    // Looks the box up by tag on each call instead of keeping a pointer, so null means that the
    // box has closed and tests can wait for exactly that.
    MessageBoxLayer* box() const {
        return home_ ? dynamic_cast<MessageBoxLayer*>(home_->getChildByTag(IntroLayer::kMessageBoxTag)) : nullptr;
    }
    void clearServiceMessages() {
        service_->runInTransaction([](ServiceStore& store, long long) { store.execute("DELETE FROM messages"); });
    }
    // A friend's heart to the player, sent `ago` seconds before now.
    void heartFromFriend(long long ago) {
        // The age is taken from the service's own clock inside the transaction, so a heart sent
        // 3600 seconds ago is not shifted by a difference between two clocks. The sender is the
        // friend with the lowest id, so repeated calls give separate messages from the same
        // friend.
        service_->runInTransaction([ago](ServiceStore& store, long long now) {
            long long player = store.queryInteger("SELECT user_id FROM accounts WHERE kind = 0", {});
            long long sender = store.queryInteger("SELECT MIN(user_id) FROM accounts WHERE kind = 1", {});
            store.execute("INSERT INTO messages (receiver_id, sender_id, heart, message, sent_at) VALUES (?, ?, 1, 'g', ?)",
                          {player, sender, now - ago});
        });
    }
    long long playerId() { return std::stoll(JxCommonUtil::getUserIdCStr()); }
    // Gifts on the real server, announced by the stand-in list answer.
    void offerGifts(const std::vector<std::pair<std::string, std::string>>& gifts) {
        // Each gift is stored first because the list answer must carry its real id; otherwise the
        // later deletion would find no row. The value goes to the server as a number but into the
        // answer as the text given: "" is stored as 0 and still announced as "", which lets a test
        // show the box an empty value.
        std::string list;
        for (const auto& [type, value] : gifts) {
            long long id = MessageRoute::addGift(*service_, playerId(), type, std::atoll(value.c_str()));
            if (!list.empty()) list += ",";
            list += "{\"MessageId\":" + std::to_string(id) + ",\"GiftType\":\"" + type + "\",\"GiftValue\":\"" + value +
                    "\"}";
        }
        setMessageAnswer("{\"success\":true,\"messages\":[" + list + "]}");
    }
    // Messages shown, once the service's and the message server's answers are in.
    void waitForRows(unsigned rows) {
        // A failed assertion here ends only this helper, not the test that called it.
        ASSERT_TRUE(framesUntil([&] { return box() && box()->numberOfCellsInTableView(box()->table()) == rows; }))
            << "rows: " << box()->numberOfCellsInTableView(box()->table());
        frames(2);
    }
    MenuItemSprite* rowButton(int row) {
        TableViewCell* cell = box()->table()->cellAtIndex(static_cast<unsigned>(row));
        return RowParts::buttonItem(cell, MessageBoxLayer::kCellButtonTag);
    }
    void tapRow(int row) {
        MenuItemSprite* item = rowButton(row);
        ASSERT_NE(item, nullptr);
        // Calls the handler directly, so a disabled button does not stop the tap. The box itself
        // has to refuse a repeated one.
        box()->receiveButtonAction(item);
    }
    bool settled() {
        return framesUntil([&] { return transport_->waitUntilIdle(), box() && !box()->earlyBonus(); }, 120);
    }
    // Reads what the service holds, not the local record, so a value here proves that an upload
    // arrived. Gives -1 when there is no player account or its data cannot be read, which no
    // expected amount equals.
    int storedGift() {
        int gift = -1;
        service_->runInTransaction([&](ServiceStore& store, long long) {
            for (const StoreRow& row : store.query("SELECT private_data FROM accounts WHERE kind = 0")) {
                auto dic = JsonDictionaryConverter::dictionaryFromJson(row.text(0));
                gift = dic ? dic->intForKey("gift") : -1;
            }
        });
        return gift;
    }

    // Not owned: the running scene keeps home alive. The pointer is stale once the director is
    // reset, until reachHome gives a new one.
    IntroLayer* home_ = nullptr;
};

TEST_F(MessageBoxLayerTest, AHeartReceivedWithinTheHourEarnsTheBonusAndOneSecondLaterDoesNot) {
    // The limit is inclusive: at 3600 seconds 20 gift points become 25, at 3601 they stay 20.
    struct Case {
        long long ago;
        int bonus;
    } cases[] = {{3600, 5}, {3601, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ago);
        // Each case gets a fresh fixture, so the bonus of the first cannot leak into the second.
        // The framework has already run SetUp once and runs TearDown once more at the end, so the
        // calls stay paired.
        TearDown();
        SetUp();
        ASSERT_NE(openBox(0, 20, 3), nullptr);
        heartFromFriend(c.ago);
        box()->onExit();
        box()->onEnter();  // the box asks for the messages as it opens
        waitForRows(1);
        tapRow(0);
        EXPECT_TRUE(framesUntil([&] { return JxCommonUtil::getMessages()->empty(); }));
        frames(5);
        EXPECT_EQ(JxCommonUtil::getGiftMoney(), 20 + c.bonus);
        EXPECT_EQ(alert(box(), MessageBoxLayer::kEarlyBonusAlert) != nullptr, c.bonus > 0);
        if (c.bonus) {
            EXPECT_TRUE(framesUntil([&] { return storedGift() == 25; })) << "the bonus is uploaded";
        }
    }
}

// Closed while the heart's acceptance is on its way: home reloads the record once told, so the
// box tells it only after the bonus it counted has been uploaded.
TEST_F(MessageBoxLayerTest, TheHourBonusReachesTheServiceWhenTheBoxClosesAtOnce) {
    ASSERT_NE(openBox(0, 20, 3), nullptr);
    // openBox sets no delegate. Home has to be one here, because the reload awaited below starts
    // when the box tells home that it closed.
    box()->setDelegate(home_);
    heartFromFriend(10);
    box()->onExit();
    box()->onEnter();
    waitForRows(1);
    // Home has already loaded the record once on its way in; clearing makes the LoadGameUserInfo
    // counted below the one caused by closing.
    clearActions();
    tapRow(0);
    box()->backButtonAction(nullptr);
    // The box may stay open after the back button until the bonus alert is answered, so the alert
    // is confirmed only if the box is still there.
    if (box()) {
        ASSERT_TRUE(framesUntil([&] { return alert(box(), MessageBoxLayer::kEarlyBonusAlert) != nullptr; }));
        box()->alertButtonAction(alert(box(), MessageBoxLayer::kEarlyBonusAlert), AlertLayer::kYesButton);
    }
    ASSERT_TRUE(framesUntil([&] { return box() == nullptr && count("LoadGameUserInfo") > 0; }));
    // Lets the reloaded record replace the local one. Read earlier, the 25 could still be the
    // locally counted value and would prove nothing about the upload.
    frames(30);
    EXPECT_EQ(storedGift(), 25);
    EXPECT_EQ(JxCommonUtil::getGiftMoney(), 25) << "the reloaded record keeps the bonus";
}

TEST_F(MessageBoxLayerTest, AtTheHeartMaximumAHeartStaysButReceiveAllStillWorks) {
    ASSERT_NE(openBox(0, 0, 99), nullptr);
    heartFromFriend(10);
    heartFromFriend(20);
    box()->onExit();
    box()->onEnter();
    waitForRows(2);
    tapRow(0);
    frames(3);
    EXPECT_NE(alert(box(), MessageBoxLayer::kHeartMaxAlert), nullptr);
    // The refusal happens before anything is sent, so the heart is still in the list and can be
    // taken by receive-all afterwards.
    EXPECT_EQ(count("AcceptGameMessage"), 0);
    EXPECT_EQ(JxCommonUtil::getMessages()->count(), 2u);
    box()->alertButtonAction(alert(box(), MessageBoxLayer::kHeartMaxAlert), AlertLayer::kYesButton);
    box()->receiveAllButtonAction(nullptr);
    EXPECT_TRUE(framesUntil([&] { return JxCommonUtil::getMessages()->empty(); }));
    frames(2);
    Node* empty = box()->table()->getParent()->getChildByTag(MessageBoxLayer::kEmptyTag);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(RowParts::buttonItem(box()->table()->getParent(), MessageBoxLayer::kReceiveAllTag)->isEnabled());
}

TEST_F(MessageBoxLayerTest, EventGiftsAreGrantedByTypeOnlyOnceTheServerDeletedThem) {
    struct Case {
        std::string type, value;
        int gold, dia, gift;
    } cases[] = {
        {"honey", "500", 500, 0, 0},
        {"diamond", "3", 0, 3, 0},
        {"giftPoint", "12", 0, 0, 12},
        {"honey", "0", 0, 0, 0},
        {"honey", "", 0, 0, 0},
        {"mystery", "50", 0, 0, 0},
    };
    ASSERT_NE(openBox(100, 0, 3), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.value);
        offerGifts({{c.type, c.value}});
        box()->onExit();
        box()->onEnter();
        waitForRows(1);
        // All cases share one box and their amounts add up, so each compares differences: the
        // first honey gift takes gold from 100 to 600, and 500 is checked. The upload count is
        // also cumulative and needs its own starting value.
        int gold = JxCommonUtil::getGoldMoney(), dia = JxCommonUtil::getDiamondMoney(), gift = JxCommonUtil::getGiftMoney();
        int uploads = count("UpdatePrivateData");
        tapRow(0);
        tapRow(0);  // a second tap while the deletion is open grants nothing twice
        EXPECT_FALSE(rowButton(0)->isEnabled()) << "the row waits for its deletion";
        EXPECT_TRUE(framesUntil([&] { return JxCommonUtil::getEventMessages()->empty(); }));
        EXPECT_TRUE(framesUntil([&] { return count("UpdatePrivateData") > uploads; })) << "the profile is uploaded";
        frames(3);
        EXPECT_EQ(JxCommonUtil::getGoldMoney() - gold, c.gold);
        EXPECT_EQ(JxCommonUtil::getDiamondMoney() - dia, c.dia);
        EXPECT_EQ(JxCommonUtil::getGiftMoney() - gift, c.gift);
        // A gift is kept aside until its profile upload succeeds; one left here would be granted
        // again at the next start.
        EXPECT_TRUE(PendingGifts::kept().empty());
    }
}

TEST_F(MessageBoxLayerTest, AGiftWhoseUploadFailedIsGrantedAtTheNextStart) {
    ASSERT_NE(openBox(100, 0, 3), nullptr);
    offerGifts({{"honey", "700"}, {"diamond", "2"}});
    box()->onExit();
    box()->onEnter();
    waitForRows(2);
    // Set only after the rows are in, so that the deletion still works and just the upload fails.
    // This is the dangerous gap: the server no longer has the gift and the service does not have
    // its value yet.
    fail("UpdatePrivateData");
    tapRow(1);  // the diamonds, by their id, whatever their row
    EXPECT_TRUE(framesUntil([&] { return alert(box(), MessageBoxLayer::kUploadFailedAlert) != nullptr; }));
    ASSERT_EQ(PendingGifts::kept().size(), 1u);
    EXPECT_EQ(PendingGifts::kept()[0].type, "diamond");
    EXPECT_EQ(JxCommonUtil::getEventMessages()->count(), 1u);

    // The game stops here; the next start loads the profile the service kept (no diamonds)
    // and grants the kept gift again.
    heal();
    harness_->director().reset();
    setMessageAnswer("{\"success\":true}");
    home_ = reachHome();
    ASSERT_NE(home_, nullptr);
    EXPECT_TRUE(framesUntil([&] { return PendingGifts::kept().empty(); }));
    // Exactly 2: the grant made before the stop was never uploaded, so it must not be added to the
    // repeated one.
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 2);
    int dia = -1;
    // The local 2 could exist without an upload, so the stored profile is checked as well.
    service_->runInTransaction([&](ServiceStore& store, long long) {
        for (const StoreRow& row : store.query("SELECT private_data FROM accounts WHERE kind = 0"))
            dia = JsonDictionaryConverter::dictionaryFromJson(row.text(0))->intForKey("dia");
    });
    EXPECT_EQ(dia, 2);
}

TEST_F(MessageBoxLayerTest, HomesButtonsOpenTheBoxAndThePanelAndClosingReloadsTheRecord) {
    setPlayer(0, 0, 0, 3);
    home_ = reachHome();
    ASSERT_NE(home_, nullptr);
    ASSERT_TRUE(framesUntil([&] { return home_->isActive(); }));
    // Home picks the action by the item's tag, so a bare item with the right tag stands in for the
    // real button.
    auto press = [&](int tag) {
        auto item = MenuItem::create();
        item->setTag(tag);
        home_->buttonRealAction(item.get());
    };
    press(IntroLayer::kMessageButtonTag);
    ASSERT_NE(box(), nullptr);
    EXPECT_FALSE(home_->isActive());
    frames(3);
    clearActions();
    box()->backButtonAction(nullptr);
    // With no acceptance under way the box is gone at once, without waiting a frame.
    EXPECT_EQ(box(), nullptr);
    EXPECT_TRUE(framesUntil([&] { return home_->isActive(); }));
    EXPECT_EQ(count("LoadGameUserInfo"), 1) << "the record brings the new heart count";

    press(IntroLayer::kInvitationButtonTag);
    auto* panel = dynamic_cast<InvitationLayer*>(home_->getChildByTag(IntroLayer::kInvitationTag));
    ASSERT_NE(panel, nullptr);
    frames(3);
    panel->backButtonAction(nullptr);
    EXPECT_TRUE(framesUntil([&] { return !home_->getChildByTag(IntroLayer::kInvitationTag) && home_->isActive(); }));
}

// An event gift's row says what it gives in the player's words; an unknown type keeps its key.
TEST(MessageBoxGiftWords, KnownGiftsAreNamedAndCountedUnknownOnesKeepTheirKey) {
    // Known gifts get a thousands separator, so "1000" reads 1,000, and a counter word except for
    // gift points. The unknown "ticket" shows its raw key and value joined by a dash.
    const struct {
        const char* type;
        const char* value;
        const char* shown;
    } cases[] = {
        {"honey", "1000", "꿀 1,000개"},
        {"giftPoint", "30", "선물 포인트 30"},
        {"strawberry", "5", "딸기 5개"},
        {"diamond", "12", "다이아몬드 12개"},
        {"ticket", "2", "ticket - 2"},
    };
    for (const auto& c : cases) {
        auto gift = Dictionary::create();
        gift->setText("GiftType", c.type);
        gift->setText("GiftValue", c.value);
        EXPECT_EQ(PendingGifts::describe(gift.get()), c.shown) << c.type;
    }
}

// Receive-all takes the event gifts too, and looks and acts disabled on an empty box.
TEST_F(MessageBoxLayerTest, ReceiveAllTakesTheEventGiftsTooAndIsGreyOnAnEmptyBox) {
    ASSERT_NE(openBox(100, 0, 3), nullptr);
    // Two hours old, so it earns no hour bonus: the gift points must rise by exactly the 30 of the
    // event gift, not by 35.
    heartFromFriend(7200);
    offerGifts({{"honey", "1000"}, {"giftPoint", "30"}});
    box()->onExit();
    box()->onEnter();
    waitForRows(3);
    // The same button is held across the action, so the checks at the end show that it changed in
    // place from enabled to grey.
    MenuItemSprite* all = RowParts::buttonItem(box()->table()->getParent(), MessageBoxLayer::kReceiveAllTag);
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->isEnabled());
    const int gold = JxCommonUtil::getGoldMoney(), gift = JxCommonUtil::getGiftMoney();
    box()->receiveAllButtonAction(nullptr);
    ASSERT_TRUE(framesUntil([&] {
        return JxCommonUtil::getMessages()->empty() && JxCommonUtil::getEventMessages()->empty();
    }));
    frames(5);
    EXPECT_EQ(JxCommonUtil::getGoldMoney() - gold, 1000);
    EXPECT_EQ(JxCommonUtil::getGiftMoney() - gift, 30);
    EXPECT_EQ(count("AcceptAllGameMessages"), 1);
    EXPECT_FALSE(all->isEnabled());
    EXPECT_LT(all->getColor().r, 255) << "greyed";
}
