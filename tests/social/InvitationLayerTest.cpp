/*
 * Checks what an invitation pays, which friends can be invited, and how the panel keeps its count
 * in step with the count server. A test sets the server's count, opens the panel over home,
 * presses a row's button and answers yes, then runs frames until the requests have gone out. The
 * panel's count, the player's money and the server's table are then compared. The count server's
 * address comes from a stored setting, which tests point at a dead port to make additions fail.
 * The last test needs no home and counts from friend records alone.
 */
#include "social/InvitationLayer.h"

#include "bridge/GameUserInfo.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/MenuItemSprite.h"
#include "profile/JxCommonUtil.h"
#include "profile/LocalTime.h"
#include "social/HomeFixture.h"
#include "social/RankingArt.h"
#include "social/RowParts.h"
#include "ui/TableView.h"

// The invitation panel over the home screen, against the real game service (the messenger
// friends, the invitation rules) and the real invitation count server.
class InvitationLayerTest : public HomeFixture {
protected:
    // The generated sheets, so that a row's button and a board show their named frames.
    void SetUp() override {
        HomeFixture::SetUp();
        // The path is added after the base has set up, and searchPaths_ was copied when the
        // fixture was constructed, so TearDown can put the list back as it was.
        FileUtils::getInstance().addSearchPath(RankingArt::assetDir(), true);
    }
    void TearDown() override {
        HomeFixture::TearDown();
        FileUtils::getInstance().setSearchPaths(searchPaths_);
        // The frame cache is shared by the whole program; frames left in it would be found by
        // later tests that expect none.
        SpriteFrameCache::getInstance().removeAllSpriteFrames();
    }
    InvitationLayer* openPanel() {
        // Sets the player to 100 gold and no gift points, the base of the sums in the tests.
        // Whatever a test stored for the player before is replaced here.
        setPlayer(100, 0, 0, 5);
        home_ = reachHome();
        if (!home_) return nullptr;
        auto panel = InvitationLayer::create();
        home_->addChild(panel, 20, IntroLayer::kInvitationTag);
        // The result is left unused on purpose: when the count server cannot be reached the wait
        // simply runs out, and the test gets a panel whose count is unknown.
        framesUntil([&] { return panel->isCountKnown(); }, 200);
        frames(2);
        clearActions();
        // The plain pointer stays good because home holds the panel as its child.
        return panel.get();
    }
    // Looks the panel up each time instead of keeping it, so it turns null once the panel has left
    // home. The closing tests wait for that.
    InvitationLayer* panel() const {
        return home_ ? dynamic_cast<InvitationLayer*>(home_->getChildByTag(IntroLayer::kInvitationTag)) : nullptr;
    }
    // `n` invitations sent in earlier months (as the service records them) and counted.
    void setServerCount(long long n) {
        service_->runInTransaction([n](ServiceStore& store, long long now) {
            // The count server's table may not exist yet when a test fills it before the first
            // request.
            store.execute("CREATE TABLE IF NOT EXISTS invite_counts (user_id INTEGER PRIMARY KEY, count INTEGER NOT NULL)");
            long long player = store.queryInteger("SELECT user_id FROM accounts WHERE kind = 0", {});
            // Earlier rows go first, so the service holds exactly `n` invitations even when a test
            // sets the count twice.
            store.execute("DELETE FROM invitations WHERE sender_id = ?", {player});
            for (long long i = 0; i < n; ++i)
                store.execute("INSERT INTO invitations (sender_id, receiver_id, sent_at) VALUES (?, 0, ?)",
                              {player, now - 90LL * 24 * 60 * 60});
            store.execute("INSERT OR REPLACE INTO invite_counts (user_id, count) VALUES (?, ?)", {player, n});
        });
    }
    // Reads the server's number directly. It does not ask for a user, as the tests have one
    // player; -1 means that no count is stored.
    long long serverCount() {
        long long n = -1;
        service_->runInTransaction([&n](ServiceStore& store, long long) {
            n = store.queryInteger("SELECT count FROM invite_counts", {}, -1);
        });
        return n;
    }
    MenuItemSprite* rowButton(int row) {
        return RowParts::buttonItem(panel()->table()->cellAtIndex(static_cast<unsigned>(row)),
                                    InvitationLayer::kCellButtonTag);
    }
    // The first row, from `from` on, whose friend can be invited.
    int invitableRow(int from = 0) {
        // The loop ends at the first row without a friend, and the result is then -1.
        for (int row = from; panel()->friendAt(row); ++row)
            if (InvitationLayer::isInvitable(*panel()->friendAt(row))) return row;
        return -1;
    }
    // Invites a friend through the button and the yes of the question board.
    void invite(int row) {
        panel()->sendHeartAction(rowButton(row));
        AlertLayer* ask = alert(panel(), InvitationLayer::kAskAlert);
        ASSERT_NE(ask, nullptr);
        panel()->alertButtonAction(ask, AlertLayer::kYesButton);
        // Waits for both the message and the upload of the reward, then clears the record, so that
        // the next call waits for its own requests and not for these.
        ASSERT_TRUE(framesUntil([&] { return count("SendInviteGameMessage") > 0 && count("UpdatePrivateData") > 0; }));
        frames(10);
        clearActions();
    }

    IntroLayer* home_ = nullptr;
    std::vector<std::string> searchPaths_ = FileUtils::getInstance().searchPaths();
};

TEST_F(InvitationLayerTest, TheTenthInvitationPaysItsMilestoneOnce) {
    setPlayer(100, 0, 0, 5);
    // Nine are counted before the panel opens, so a single invitation reaches the milestone of
    // ten.
    setServerCount(9);
    ASSERT_NE(openPanel(), nullptr);
    EXPECT_EQ(panel()->count(), 9);
    int row = invitableRow();
    ASSERT_GE(row, 0);
    invite(row);
    ASSERT_TRUE(framesUntil([&] { return alert(panel(), InvitationLayer::kMilestoneAlert) != nullptr; }));
    // The 100 at the start, 1000 for the invitation and 15000 for the milestone: 16100.
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 100 + 1000 + 15000);
    EXPECT_EQ(JxCommonUtil::getGiftMoney(), 10);
    EXPECT_EQ(panel()->count(), 10);
    EXPECT_EQ(serverCount(), 10) << "added on the server at once";
    EXPECT_TRUE(panel()->table()->getParent()->getChildByTag(InvitationLayer::kFirstCapTag)->isVisible());
    EXPECT_TRUE(RankingArt::shows(rowButton(row)->getNormalImage(), "sent_invitation_button_01.png"))
        << "invited: the row shows the sent frames";
    // The milestone alert is answered first, so that the check for none after the next invitation
    // means something.
    panel()->alertButtonAction(alert(panel(), InvitationLayer::kMilestoneAlert), AlertLayer::kYesButton);
    frames(10);

    // The 11th pays only the invitation; a panel opened again finds 11 and pays nothing.
    invite(invitableRow(row + 1));
    EXPECT_TRUE(framesUntil([&] { return panel()->pending() == 0; })) << "added on the server";
    // Two invitations at 1000 and the milestone once: 17100. Paid twice it would be 32100.
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 100 + 2000 + 15000);
    EXPECT_EQ(JxCommonUtil::getGiftMoney(), 20);
    EXPECT_EQ(alert(panel(), InvitationLayer::kMilestoneAlert), nullptr);
    EXPECT_EQ(serverCount(), 11);
    home_->removeChildByTag(IntroLayer::kInvitationTag);
    // Built by hand, because openPanel would set the player back to 100 gold and hide a milestone
    // paid again.
    auto again = InvitationLayer::create();
    home_->addChild(again, 20, IntroLayer::kInvitationTag);
    ASSERT_TRUE(framesUntil([&] { return again->isCountKnown(); }));
    EXPECT_EQ(again->count(), 11);
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 100 + 2000 + 15000);
}

TEST_F(InvitationLayerTest, AnUnknownCountWithholdsTheMilestones) {
    // Set before the panel opens, so that already the first question for the count fails. No count
    // server listens on this port.
    UserDefault::getInstance().setStringForKey("invite_server_url", "http://127.0.0.1:1/invite/ver1.0/");
    setServerCount(9);
    ASSERT_NE(openPanel(), nullptr);
    EXPECT_FALSE(panel()->isCountKnown());
    invite(invitableRow());
    // This is really the tenth invitation, but the panel cannot know it. It pays the 1000 and
    // holds the 15000 back.
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 100 + 1000) << "no milestone on a count that is not known";
    EXPECT_EQ(JxCommonUtil::getGiftMoney(), 10);
    EXPECT_EQ(panel()->pending(), 1) << "kept to add on the server later";
    // The setting is shared by the program, so it is removed to let later tests reach the real
    // count server.
    UserDefault::getInstance().removeKey("invite_server_url");
}

TEST_F(InvitationLayerTest, FriendsOnUnsupportedDevicesCannotBeInvited) {
    ASSERT_NE(openPanel(), nullptr);
    int unsupported = 0;
    for (int row = 0; panel()->friendAt(row); ++row) {
        if (panel()->friendAt(row)->supportedDevice) continue;
        ++unsupported;
        EXPECT_FALSE(InvitationLayer::isInvitable(*panel()->friendAt(row)));
        // The frame is compared only where the row has a button at hand; whether the friend can be
        // invited is checked for each row above.
        if (MenuItemSprite* button = rowButton(row)) {
            EXPECT_TRUE(RankingArt::shows(button->getNormalImage(), "sent_invitation_button_01.png")) << "row " << row;
        }
    }
    // Without such a friend the loop would check nothing and still pass.
    EXPECT_GT(unsupported, 0) << "the simulated circle has friends on unsupported devices";
}

// A locked row answers a touch with the reason, asks nothing and sends nothing; its board's
// confirm gives the list back.
TEST_F(InvitationLayerTest, TouchingALockedInvitationSaysWhy) {
    ASSERT_NE(openPanel(), nullptr);
    int unsupported = -1;
    for (int row = 0; panel()->friendAt(row) && unsupported < 0; ++row)
        if (!panel()->friendAt(row)->supportedDevice) unsupported = row;
    ASSERT_GE(unsupported, 0);
    int invited = invitableRow();
    ASSERT_GE(invited, 0);
    // Marks the friend as invited just now, in the client's record only. The rows have to be
    // rebuilt afterwards to show it.
    panel()->friendAt(invited)->lastMessageSentAt = GameUserInfo::getInstance().getAdjustedTime();
    panel()->table()->reloadData();

    const struct {
        const char* name;
        int row;
        const char* board;
    } cases[] = {
        {"unsupported device", unsupported, "cannot_send_inviting_message_for_kakao_notice_board.png"},
        {"invited within the interval", invited, "when_sent_inviting_message_before_one_month_notice_board.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuItemSprite* button = rowButton(c.row);
        ASSERT_NE(button, nullptr);
        // The button looks locked but stays enabled; a disabled one would swallow the touch and
        // the player would not learn the reason.
        EXPECT_TRUE(button->isEnabled()) << "a locked row still takes the touch";
        panel()->sendHeartAction(button);
        AlertLayer* notice = alert(panel(), InvitationLayer::kRefusedAlert);
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(RankingArt::shows(notice->getBoradSprite(), c.board));
        EXPECT_EQ(alert(panel(), InvitationLayer::kAskAlert), nullptr);
        // The list takes no touches while the notice stands, so no second row can be pressed under
        // it.
        EXPECT_FALSE(panel()->table()->isTouchEnabled());
        panel()->alertButtonAction(notice, AlertLayer::kYesButton);
        frames(2);
        EXPECT_TRUE(panel()->table()->isTouchEnabled());
    }
    EXPECT_EQ(count("SendInviteGameMessage"), 0);
}

TEST_F(InvitationLayerTest, ClosingTellsTheHomeScreenOnceTheBoardLeftAndTheServerAnswered) {
    // Takes home's place as the delegate and counts the calls, so that being told twice would
    // show.
    struct Finish : InvitationLayerDelegate {
        int told = 0;
        void invitationFinishAction(InvitationLayer*) override { ++told; }
    } finish;
    ASSERT_NE(openPanel(), nullptr);
    panel()->setDelegate(&finish);
    panel()->backButtonAction(nullptr);
    EXPECT_TRUE(framesUntil([&] { return finish.told > 0; }));
    // Runs on after the first call, to give a wrong second one time to arrive.
    frames(30);
    EXPECT_EQ(finish.told, 1);
}

// An addition that failed is retried at closing; its answer pays the 10th invitation's
// milestone while the board leaves. Home reloads the record once told, so the panel must not
// tell it before that reward is uploaded. Closing while the addition is still on its way retries
// it once it fails.
TEST_F(InvitationLayerTest, AMilestonePaidWhileClosingReachesTheService) {
    for (bool waitForTheFailure : {true, false}) {
        SCOPED_TRACE(waitForTheFailure ? "closed after the failure" : "closed while adding");
        harness_->director().reset();
        setServerCount(9);
        ASSERT_NE(openPanel(), nullptr);
        // Home itself is the delegate here, so closing leads to the real reload of the record.
        panel()->setDelegate(home_);
        // Changed only after the panel has learned its count of 9, so the count is known and just
        // the addition fails. Set earlier, the milestone would be withheld altogether.
        UserDefault::getInstance().setStringForKey("invite_server_url", "http://127.0.0.1:1/invite/ver1.0/");
        invite(invitableRow());
        if (waitForTheFailure) {
            ASSERT_TRUE(framesUntil([&] { return count("UpdatePrivateData") == 0 && !panel()->adding(); }));
        }
        // In both passes one invitation is still to be added, whether its request has failed
        // already or is still on its way.
        EXPECT_EQ(panel()->pending(), 1);
        // The address is put right before closing, so that the retry made while closing gets
        // through.
        UserDefault::getInstance().removeKey("invite_server_url");
        clearActions();

        panel()->backButtonAction(nullptr);
        // Stops at whichever comes first, the panel gone or the milestone shown, since the alert
        // keeps the panel until it is answered.
        ASSERT_TRUE(framesUntil([&] { return !panel() || alert(panel(), InvitationLayer::kMilestoneAlert); }));
        frames(60);  // the board has left: the panel waits for the player's answer
        if (panel()) {
            panel()->alertButtonAction(alert(panel(), InvitationLayer::kMilestoneAlert), AlertLayer::kYesButton);
            ASSERT_TRUE(framesUntil([&] { return !panel(); }));
        }
        ASSERT_TRUE(framesUntil([&] { return count("LoadGameUserInfo") > 0; }));
        frames(60);
        EXPECT_EQ(serverCount(), 10);
        // Checked after home's reload, which replaces the client's numbers: 16100 can stand here
        // only if the reward had reached the service before.
        EXPECT_EQ(JxCommonUtil::getGoldMoney(), 100 + 1000 + 15000) << "the record home reloaded holds the milestone";
    }
}

TEST(InvitationEventCount, TheLastSecondOfTheEventsLastDayCounts) {
    // In this notation the sign is reversed: KST-9 is nine hours ahead of UTC. Fixing the zone
    // keeps the day's limits the same on each machine.
    LocalTime::setTimeZone("KST-9");
    auto events = Array::create();
    auto invite = Dictionary::create();
    invite->setText("EventType", "invite");
    invite->setText("StartDate", "2014-01-01");
    invite->setText("EndDate", "2014-01-31");
    events->addObject(invite);
    JxCommonUtil::setActionEvent(events.get());
    GameFriends::getInstance().talkFriendDic = Dictionary::create();
    auto addFriend = [](const std::string& id, const std::string& sentAt) {
        auto person = makeRef<GameFriends::KakaotalkFriend>();
        person->userId = id;
        // An empty time stands for a friend who has not been invited and is stored as 0.
        person->lastMessageSentAt = sentAt.empty() ? 0 : *LocalTime::parseStandard(sentAt);
        GameFriends::getInstance().talkFriendDic->setObject(person, id);
    };
    addFriend("1", "2014-01-31 23:59:59");
    addFriend("2", "2014-02-01 00:00:00");
    addFriend("3", "2013-12-31 23:59:59");
    addFriend("4", "2014-01-01 00:00:00");
    addFriend("5", "");
    // The friends 1 and 4 count, on the last and the first second of the event. Friends 2 and 3
    // miss it by one second on either side, and 5 was not invited. The end date therefore covers
    // its whole day.
    EXPECT_EQ(InvitationLayer::getInivtaionCount(), 2);
    JxCommonUtil::setActionEvent(Array::create().get());
    EXPECT_EQ(InvitationLayer::getInivtaionCount(), 0) << "no invitation event";
    // Friends, events and time zone are shared by the whole program, so they are emptied again for
    // the tests that follow.
    GameFriends::getInstance().talkFriendDic = Dictionary::create();
    LocalTime::setTimeZone("");
}
