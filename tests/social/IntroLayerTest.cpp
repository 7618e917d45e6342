/*
 * Drives the home screen against the game service and checks its numbers, gift box, heart sending,
 * status message, quit board, game start and reloads. A test stores a player and enters home
 * through enterHome, then calls home's handlers or types through the harness, and runs frames
 * until the answer has come. Results are read in three places: the labels of the upper panel, the
 * player's profile in JxCommonUtil, and the account row the service keeps. Requests are counted by
 * name, so the point at which the record of them is cleared decides what a count means.
 */
#include "social/IntroLayer.h"

#include <regex>

#include "bridge/GameInfo.h"
#include "bridge/GameUserInfo.h"
#include "engine/action/ActionManager.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "play/PlayLayer.h"
#include "play/SelectLayer.h"
#include "profile/JxCommonUtil.h"
#include "social/FriendTableDataSource.h"
#include "social/HomeFixture.h"
#include "ui/StrokeLabel.h"
#include "ui/TableView.h"

// Helpers for reading what home shows and answering its alerts. They take the home layer as an
// argument, since some tests enter home more than once.
class IntroLayerTest : public HomeFixture {
protected:
    // The player is stored before home is reached, because home shows the record loaded on the way
    // in. It then waits until home is active and clears the recorded requests, so a test counts
    // just its own. The checks are EXPECT because gtest's ASSERT needs a void function; the result
    // can be null and callers test it.
    IntroLayer* enterHome(int gold, int dia, int gift, int hearts) {
        setPlayer(gold, dia, gift, hearts);
        IntroLayer* layer = reachHome();
        EXPECT_NE(layer, nullptr);
        if (layer) {
            EXPECT_TRUE(framesUntil([layer] { return layer->isActive(); }));
        }
        clearActions();
        return layer;
    }
    // Reads either kind of label. A missing label gives a readable text instead of a crash, so the
    // failed comparison names the tag.
    static std::string text(IntroLayer* home, int tag) {
        Node* node = home->upperPanel()->getChildByTag(tag);
        if (auto* label = dynamic_cast<Label*>(node)) return label->getString();
        if (auto* stroke = dynamic_cast<StrokeLabel*>(node)) return stroke->getString();
        return "(no label " + std::to_string(tag) + ")";
    }
    static Menu* giftBox(IntroLayer* home) {
        return dynamic_cast<Menu*>(home->upperPanel()->getChildByTag(IntroLayer::kGiftBoxTag));
    }
    // The menu and the item inside it carry the same tag, so the lookup is made twice, first in
    // the panel and then in the menu. The menu has to exist.
    static Node* giftBoxPicture(IntroLayer* home) {
        auto* item = dynamic_cast<MenuItemSprite*>(giftBox(home)->getChildByTag(IntroLayer::kGiftBoxTag));
        return item ? item->getNormalImage() : nullptr;
    }
    // The player's own place in the friends' array, which the tests also use as the table's row
    // number. Tests that need somebody else take row 1 if this is 0, and row 0 otherwise.
    static int ownRow() {
        Array* friends = GameFriends::getInstance().friendArray.get();
        for (std::size_t i = 0; i < friends->count(); ++i)
            if (GameFriends::getInstance().friendAtIndex(i)->userId == GameUserInfo::getInstance().userId)
                return static_cast<int>(i);
        return -1;
    }
    // Answers an alert by calling home's handler, with yes unless another button is given. The
    // assertion ends only this helper, so the calling test goes on after a missing alert.
    void confirm(IntroLayer* home, int tag, int button = AlertLayer::kYesButton) {
        AlertLayer* shown = alert(home, tag);
        ASSERT_NE(shown, nullptr) << "alert " << tag;
        home->alertButtonAction(shown, button);
    }
    // Reads what the service has really stored, past the client's own copy. No matching account
    // gives an empty string, and with several the last one read wins.
    std::string storedColumn(const char* column) {
        std::string value;
        service_->runInTransaction([&](ServiceStore& store, long long) {
            for (const StoreRow& row : store.query(std::string("SELECT ") + column + " FROM accounts WHERE kind = 0"))
                value = row.text(0);
        });
        return value;
    }
};

TEST_F(IntroLayerTest, ShowsMoneyHeartsWithARunningCountdownLevelWeekAndTheRanking) {
    IntroLayer* home = enterHome(12345, 67, 20, 3);
    ASSERT_NE(home, nullptr);
    EXPECT_NE(text(home, IntroLayer::kGoldTag).find("12,345"), std::string::npos);
    // The shadow is a second label under the next tag and has to be changed together with the
    // first.
    EXPECT_EQ(text(home, IntroLayer::kGoldTag), text(home, IntroLayer::kGoldTag + 1)) << "shadow";
    EXPECT_NE(text(home, IntroLayer::kDiamondTag).find("67"), std::string::npos);
    EXPECT_NE(text(home, IntroLayer::kGiftPointTag).find("20"), std::string::npos);
    EXPECT_NE(text(home, IntroLayer::kLevelTag).find("1"), std::string::npos);
    EXPECT_EQ(text(home, IntroLayer::kWeekRemainTag), *JxCommonUtil::getFormatedWeekReaminStr());
    EXPECT_NE(text(home, IntroLayer::kWeekRemainTag).find("일 남음"), std::string::npos);

    // Minutes, a colon and two digits of seconds, such as 7:59, with spaces allowed around them.
    std::regex countdown(R"(\s*\d+:\d\d\s*)");
    std::string first = text(home, IntroLayer::kHeartLabelTag);
    EXPECT_TRUE(std::regex_match(first, countdown)) << first;
    // More than two seconds pass, so a countdown shown in whole seconds must have changed even if
    // the first reading came just before a tick.
    seconds(2.1);
    std::string later = text(home, IntroLayer::kHeartLabelTag);
    EXPECT_TRUE(std::regex_match(later, countdown)) << later;
    EXPECT_NE(first, later) << "the countdown runs";
    // With 3 hearts the icons 0, 1 and 2 show, and 3 and 4 are hidden.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(home->upperPanel()->getChildByTag(IntroLayer::kFirstHeartIconTag + i)->isVisible(), i < 3) << i;

    // The simulated friends and the player, in ranking order.
    std::size_t rows = GameFriends::getInstance().friendArray->count();
    EXPECT_GE(rows, 9u);
    EXPECT_EQ(home->dataSource()->numberOfCellsInTableView(home->table()), rows);
    EXPECT_FALSE(home->table()->visibleIndices().empty());
}

// The two cases stand on either side of the price: 149 points keep the box shut, 150 open it.
TEST_F(IntroLayerTest, GiftBoxOpensFrom150PointsAndSpendsThem) {
    struct Case {
        int points;
        bool open;
    };
    for (Case c : {Case{149, false}, Case{150, true}}) {
        SCOPED_TRACE(c.points);
        // Drops the scenes of the previous pass, so home is entered anew with the new points.
        harness_->director().reset();
        IntroLayer* home = enterHome(0, 0, c.points, 5);
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(giftBox(home)->isEnabled(), c.open);
        // A shut box also stands still: the actions of its picture are paused, and run only while
        // it can be opened.
        EXPECT_EQ(harness_->director().getActionManager().isTargetPaused(giftBoxPicture(home)), !c.open);
        // Called directly, this gets past the disabled menu, so the handler itself must refuse to
        // open the board at 149 points.
        home->giftPointBoxAction(nullptr);
        EXPECT_EQ(home->getChildByTag(IntroLayer::kGiftBoardTag) != nullptr, c.open);
    }
    // Opening the 150-point box (the first prize: 4000 gold) leaves 0 points and a closed box.
    IntroLayer* home = this->home();
    Node* board = home->getChildByTag(IntroLayer::kGiftBoardTag);
    auto* item = dynamic_cast<MenuItem*>(board->getChildByTag(1)->getChildByTag(1));
    ASSERT_NE(item, nullptr);
    // The draw is passed in, which makes the prize certain: 0 falls in the range of the 4000 gold.
    // Spending leaves 150 - 150 = 0 points, so the box must shut again at once.
    home->openGiftBox(item, 0);
    EXPECT_EQ(JxCommonUtil::getGiftMoney(), 0);
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 4000);
    EXPECT_FALSE(giftBox(home)->isEnabled());
    EXPECT_TRUE(harness_->director().getActionManager().isTargetPaused(giftBoxPicture(home)));
    ASSERT_TRUE(framesUntil([this] { return count("UpdateUser") == 1; }));
    // The count says only that the request was made; a few more frames let it finish before the
    // stored row is read.
    frames(3);
    // Numbers are kept as quoted text in the stored data, so the search includes the quotes. They
    // also keep 4000 from matching the start of a longer number.
    EXPECT_NE(storedColumn("private_data").find("\"gold\":\"4000\""), std::string::npos);
    EXPECT_NE(storedColumn("private_data").find("\"gift\":\"0\""), std::string::npos);
}

// The draws sit on both sides of each change of prize: 86 and 87, 96 and 97, 98 and 99. A shifted
// limit therefore fails at the draw beside it.
TEST_F(IntroLayerTest, GiftPrizesByDraw) {
    struct Case {
        int draw;
        const char* picture;
        int amount;
    };
    for (Case c : {Case{0, "gift_honey_4000.png", 4000}, Case{86, "gift_honey_4000.png", 4000},
                   Case{87, "gift_honey_6000.png", 6000}, Case{96, "gift_honey_6000.png", 6000},
                   Case{97, "gift_strawberry.png", 5}, Case{98, "gift_strawberry.png", 5},
                   Case{99, "gift_diamond.png", 5}}) {
        IntroLayer::GiftPrize prize = IntroLayer::giftPrizeFor(c.draw);
        EXPECT_STREQ(prize.picture, c.picture) << c.draw;
        EXPECT_EQ(prize.amount, c.amount) << c.draw;
    }
}

// The player already holds 99 hearts, so a prize of 5 must leave 99 and not 104, in the profile as
// well as in the stored row. The 150 points are gone all the same.
TEST_F(IntroLayerTest, AHeartPrizeAtTheMaximumAddsNoHeartButSpendsThePoints) {
    IntroLayer* home = enterHome(0, 0, 150, 99);
    ASSERT_NE(home, nullptr);
    home->giftPointBoxAction(nullptr);
    Node* board = home->getChildByTag(IntroLayer::kGiftBoardTag);
    ASSERT_NE(board, nullptr);
    // Draw 97 is the first that gives the strawberry, the heart prize. The second box is picked
    // here, where the test above picked the first.
    home->openGiftBox(dynamic_cast<MenuItem*>(board->getChildByTag(2)->getChildByTag(2)), 97);
    ASSERT_TRUE(framesUntil([this] { return count("UpdateUser") == 1; }));
    frames(3);
    EXPECT_EQ(JxCommonUtil::getHeartMoney(), 99);
    EXPECT_EQ(storedColumn("heart"), "99");
    EXPECT_EQ(JxCommonUtil::getGiftMoney(), 0);
    EXPECT_NE(storedColumn("private_data").find("\"gift\":\"0\""), std::string::npos);
}

TEST_F(IntroLayerTest, SendingAHeartUpdatesTheRowAndTheServiceRefusesASecondWithinTheHour) {
    IntroLayer* home = enterHome(0, 0, 0, 5);
    ASSERT_NE(home, nullptr);
    int row = ownRow() == 0 ? 1 : 0;
    GameFriends::LeaderBoardFriend* friendRecord = home->friendInfo(row);
    // The test needs a friend who takes hearts; for a blocked one home would show a different
    // alert.
    ASSERT_FALSE(friendRecord->messageBlocked);
    home->heartButtonAction(home->dataSource(), row);
    ASSERT_NE(alert(home, IntroLayer::kSendHeartAlert), nullptr);
    EXPECT_FALSE(home->isActive());
    confirm(home, IntroLayer::kSendHeartAlert);
    // The sent time is set once the service has accepted the heart, so a value other than 0 marks
    // the answer as arrived.
    ASSERT_TRUE(framesUntil([&] { return home->friendInfo(row)->lastMessageSentAt != 0; }));
    frames(2);
    EXPECT_EQ(home->friendInfo(row)->remainTimeCounter, 4);
    EXPECT_EQ(JxCommonUtil::getGiftMoney(), IntroLayer::kGiftPointsPerHeartSent);
    EXPECT_TRUE(home->isActive());

    // The row now says the heart was sent: a tap shows the wait instead of asking.
    seconds(1.1);
    // The pause before this tap would take a counter that ticks each second below 4, so finding 4
    // again afterwards means the tap started the wait afresh.
    home->heartButtonAction(home->dataSource(), row);
    EXPECT_EQ(alert(home, IntroLayer::kSendHeartAlert), nullptr);
    EXPECT_EQ(home->friendInfo(row)->remainTimeCounter, 4);

    // Sent anyway, the service refuses it (-31): the interval notice, no points.
    home->sendHeart(row);
    ASSERT_TRUE(framesUntil([&] { return alert(home, IntroLayer::kTooEarlyAlert) != nullptr; }));
    // Still the points of one heart: the refused sending must not pay a second time.
    EXPECT_EQ(JxCommonUtil::getGiftMoney(), IntroLayer::kGiftPointsPerHeartSent);
    EXPECT_FALSE(home->isActive());
    confirm(home, IntroLayer::kTooEarlyAlert);
    EXPECT_TRUE(home->isActive());
}

// A friend who takes no hearts: the locked button says so instead of doing nothing, and sends nothing.
TEST_F(IntroLayerTest, ALockedHeartSaysTheFriendTakesNoHearts) {
    IntroLayer* home = enterHome(0, 0, 0, 5);
    ASSERT_NE(home, nullptr);
    int row = ownRow() == 0 ? 1 : 0;
    // Only the client's record is changed, so the refusal has to come from home itself, and the
    // count below proves that the service was not asked.
    home->friendInfo(row)->messageBlocked = true;
    home->heartButtonAction(home->dataSource(), row);
    ASSERT_NE(alert(home, IntroLayer::kCannotSendAlert), nullptr);
    EXPECT_EQ(alert(home, IntroLayer::kSendHeartAlert), nullptr);
    confirm(home, IntroLayer::kCannotSendAlert);
    frames(2);
    EXPECT_EQ(count("SendGameMessage"), 0);
    EXPECT_TRUE(home->isActive());
}

TEST_F(IntroLayerTest, StatusMessageTakesKoreanCompositionUpToTenCharacters) {
    IntroLayer* home = enterHome(0, 0, 0, 5);
    ASSERT_NE(home, nullptr);
    int own = ownRow();
    ASSERT_GE(own, 0);
    // On the player's own row the same button opens the status editor, and home is inactive while
    // it is open.
    home->heartButtonAction(home->dataSource(), own);
    EditBox* box = home->statusEditBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditing());
    EXPECT_FALSE(home->isActive());
    EXPECT_EQ(box->label()->getString(), "원하는 글을 입력하세요.");

    // Composed text is shown in the label but is not yet part of the box's text; it enters the
    // text when typeText commits it.
    harness_->compose("ㅇ");
    harness_->compose("안");
    EXPECT_EQ(box->getText(), "");
    EXPECT_EQ(box->label()->getString(), "안");
    harness_->typeText("안");
    harness_->compose("ㄴ");
    harness_->compose("녀");
    harness_->compose("녕");
    harness_->typeText("녕");
    EXPECT_EQ(box->getText(), "안녕");
    // Two characters are there already, so only eight of these fit: the text is cut after the
    // tenth and the last three typed are dropped. The space counts as one.
    harness_->typeText("하세요 반갑습니다!!");
    EXPECT_EQ(box->getText(), "안녕하세요 반갑습니");
    // The limit counts characters, not bytes. These ten take 28 bytes in UTF-8, three for each of
    // the nine Korean ones and one for the space.
    EXPECT_EQ(EditBox::characterCount(box->getText()), 10u);
    harness_->compose("ㄷ");
    EXPECT_EQ(box->label()->getString(), "안녕하세요 반갑습니") << "nothing composes past the limit";
    // Takes away a whole character, leaving nine, and not just the last byte of one.
    harness_->pressBackspace();
    EXPECT_EQ(box->getText(), "안녕하세요 반갑습");
    EXPECT_EQ(JxCommonUtil::getStatusMessage()->str(), "안녕하세요 반갑습") << "every change is stored";

    harness_->pressReturn();
    // The profile follows each change while typing, but the service is told once, when return ends
    // the editing.
    ASSERT_TRUE(framesUntil([this] { return count("UpdatePublicData") == 1; }));
    seconds(0.2);
    EXPECT_EQ(home->getChildByTag(IntroLayer::kStatusEditTag), nullptr);
    EXPECT_TRUE(home->isActive());
    ASSERT_TRUE(framesUntil([this] { return storedColumn("public_data").find("안녕하세요 반갑습") != std::string::npos; }));
    EXPECT_NE(JxCommonUtil::makePublicDic(storedColumn("public_data")), nullptr) << "the stored text stays readable";
}

TEST_F(IntroLayerTest, BackKeyShowsTheQuitBoardOnlyWhileActive) {
    IntroLayer* home = enterHome(0, 0, 0, 5);
    ASSERT_NE(home, nullptr);
    harness_->backKey();
    ASSERT_NE(alert(home, IntroLayer::kQuitAlert), nullptr);
    EXPECT_FALSE(home->isActive());
    harness_->backKey();  // the board is open: nothing more
    int alerts = 0;
    // Counts all the alerts on home and not just the quit board, so a second board under a
    // different tag would be noticed too.
    for (const RefPtr<Node>& child : home->getChildren()) alerts += dynamic_cast<AlertLayer*>(child.get()) != nullptr;
    EXPECT_EQ(alerts, 1);
    // No closes the board and makes home active again, which is what lets the next back key open
    // it a second time.
    confirm(home, IntroLayer::kQuitAlert, AlertLayer::kNoButton);
    EXPECT_TRUE(home->isActive());
    EXPECT_FALSE(harness_->director().isEndRequested());
    harness_->backKey();
    confirm(home, IntroLayer::kQuitAlert);
    EXPECT_TRUE(harness_->director().isEndRequested());
}

// The service is asked even with 0 hearts, and its refusal brings the alert. By then the veil must
// be gone, and the stored count still 0, not -1.
TEST_F(IntroLayerTest, StartWithoutHeartsShowsTheShortageAndSpendsNothing) {
    IntroLayer* home = enterHome(0, 0, 0, 0);
    ASSERT_NE(home, nullptr);
    home->useHeart();
    ASSERT_TRUE(framesUntil([&] { return alert(home, IntroLayer::kNoHeartAlert) != nullptr; }));
    EXPECT_EQ(alert(home, IntroLayer::kUseHeartAlert), nullptr);
    EXPECT_EQ(home->getChildByTag(IntroLayer::kVeilTag), nullptr);
    EXPECT_FALSE(home->isActive());
    EXPECT_EQ(JxCommonUtil::getHeartMoney(), 0);
    EXPECT_EQ(storedColumn("heart"), "0");
    // Root, loading and home. A started game would make a fourth.
    EXPECT_EQ(harness_->director().sceneCount(), 3u) << "no game";
}

TEST_F(IntroLayerTest, StartSpendsAHeartAndOpensTheItemSelection) {
    IntroLayer* home = enterHome(0, 0, 0, 5);
    ASSERT_NE(home, nullptr);
    home->useHeart();
    // Home is inactive as soon as the start is asked for, before any answer, so a second tap
    // cannot spend another heart.
    EXPECT_FALSE(home->isActive());
    ASSERT_TRUE(framesUntil([this] { return topLayer<SelectLayer>() != nullptr; }, 400));
    EXPECT_EQ(JxCommonUtil::getHeartMoney(), 4);
    EXPECT_EQ(harness_->director().sceneCount(), 4u) << "root, loading, home, the item selection";
    EXPECT_FALSE(app().isMiniPlay);
}

TEST_F(IntroLayerTest, AfterTheWeekEndsTheGameInfoIsAskedOnceAMinute) {
    IntroLayer* home = enterHome(0, 0, 0, 5);
    // At 60 frames a second this is 65 seconds: room for the first request and the one a minute
    // later, but not for a third, which would be due after 120.
    ASSERT_NE(home, nullptr);
    // However often the answer still brings an ended week, one request at a time, a minute apart.
    for (int frame = 0; frame < 65 * 60; ++frame) {
        // Put back before each frame, because an answer would otherwise bring a new end of the
        // week and stop the asking.
        GameInfo::getInstance().nextScoreResetTimestamp = kNow - 10;
        this->frame();
    }
    EXPECT_EQ(count("LoadGameInfo"), 2);
}

// Home reloads the player's record on entering again after a game, and after hearts were bought
// for a start. When that answer fails, the connection alert stands over the old numbers, and its
// confirm loads the record again with the kept tag and goes on as the first answer would have.
TEST_F(IntroLayerTest, AFailedRecordReloadShowsTheConnectionAlertWhoseConfirmLoadsAgain) {
    struct Case {
        const char* name;
        int tag;
        // The two reasons for a reload differ in the tag. The request that follows shows whether
        // the tag survived the failure and the retry.
        const char* next;  // the request the arrived record leads to
    };
    for (Case c : {Case{"back from a game", -1, "LoadGameFriends"}, Case{"hearts bought for a start", 2, "UseHeart"}}) {
        SCOPED_TRACE(c.name);
        harness_->director().reset();
        IntroLayer* home = enterHome(0, 0, 0, 5);
        ASSERT_NE(home, nullptr);
        const std::string levelBefore = text(home, IntroLayer::kLevelTag);
        // Changes the service's record while home still holds the old one. The experience of 40000
        // can therefore reach the client only through a reload that succeeds.
        setPlayer(0, 0, 0, 5, 40000);  // the game the service has counted
        fail("LoadGameUserInfo", -503);
        if (c.tag == -1) {
            // Putting a scene over home and taking it off makes home enter again, which is the way
            // back from a game. The frame between lets the push take effect first.
            harness_->director().pushScene(Scene::create());
            frame();
            harness_->director().popScene();
        } else {
            home->getUserInfo(c.tag);
        }
        ASSERT_TRUE(framesUntil([&] { return alert(home, IntroLayer::kUserInfoAlert) != nullptr; }));
        // The alert carries the tag in its user value, and the confirm reads it there to go on as
        // first meant.
        EXPECT_EQ(alert(home, IntroLayer::kUserInfoAlert)->getUserValue(), c.tag);
        EXPECT_FALSE(home->isActive());
        EXPECT_EQ(GameUserInfo::getInstance().exp, 0);
        EXPECT_EQ(text(home, IntroLayer::kLevelTag), levelBefore);

        // Order matters: the service is healed before the confirm sends its request, and the
        // record is cleared so that the count of 1 below is the retry alone.
        heal();
        clearActions();
        confirm(home, IntroLayer::kUserInfoAlert);
        ASSERT_TRUE(framesUntil([&] { return count(c.next) == 1; }));
        EXPECT_EQ(count("LoadGameUserInfo"), 1);
        EXPECT_EQ(GameUserInfo::getInstance().exp, 40000);
        EXPECT_NE(text(home, IntroLayer::kLevelTag), levelBefore);
        heal();
    }
}
