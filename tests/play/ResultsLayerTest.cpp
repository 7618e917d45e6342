/*
 * Tests the numbers of a finished game and the screen that presents them. The first group feeds
 * score, honey and rank rules with tables of cases. The second opens a results screen over a small
 * board layer, presses through its panels and plays the server by answering its requests by hand.
 * The screen has two strands, the panels and the uploads, and reports its end to the delegate when
 * both are done. A mini play has no upload to wait for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "bridge/GameFriends.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoGameMessages.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/director/Director.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "host/HostAnswerRouter.h"
#include "host/InProcessHost.h"
#include "play/GameResult.h"
#include "play/ResultsLayer.h"
#include "profile/JxCommonUtil.h"
#include "profile/LocalTime.h"
#include "profile/ProfileDefaults.h"
#include "social/FriendTableDataSource.h"
#include "engine/scene/Label.h"
#include "play/ProfilePlayFixture.h"
#include "support/EngineHarness.h"
#include "support/TempDirectory.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/PriceTag.h"
#include "support/SceneSearch.h"

namespace {

using Friend = GameFriends::LeaderBoardFriend;

// Compares whole texts, so a label that merely contains the wanted text does not count.
bool showsText(Node* panel, const std::string& text) {
    const auto texts = SceneSearch::texts(panel);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The order given is the ranking, highest first, since ranks are positions in this array. Tests
// turn one entry into the player by setting its id to "me".
RefPtr<Array> friendsWithScores(std::initializer_list<long long> scores) {
    auto friends = Array::create();
    int n = 0;
    for (long long score : scores) {
        auto f = makeRef<Friend>();
        f->userId = "friend" + std::to_string(n++);
        f->nickname = f->userId;
        f->seasonScore = score;
        friends->addObject(f);
    }
    return friends;
}

RefPtr<Dictionary> event(std::initializer_list<std::pair<const char*, const char*>> values) {
    auto d = Dictionary::create();
    for (auto [key, value] : values) d->setText(key, value);
    return d;
}

// The default hours cover the whole day; a case narrows them to put the event outside the current
// time.
RefPtr<Dictionary> honeyEvent(const char* value, const char* start = "00:00:00", const char* end = "23:59:59") {
    return event({{"EventType", "specialTime"}, {"StartTime", start}, {"EndTime", end}, {"GiftType", "huneyMultiple"},
                  {"GiftValue", value}});
}

}  // namespace

// Experience is 0.097 per cent of the score with the fraction dropped: 1031 gives 1.00007, so 1.
// The bonus is about 9.6 per cent at level 1 plus 0.03 for each further level: 100000 at level 11
// gives 9900. The last row expects 11 more than the exact 492000000, so changing the arithmetic's
// precision would break it.
TEST(GameResultRules, ExperienceAndLevelBonusFollowTheScoreAndTheLevelBeforeTheGame) {
    struct Case {
        int score, level, experience, bonus;
    } cases[] = {
        {0, 1, 0, 0},
        {100000, 1, 97, 9600},
        {100000, 11, 97, 9900},
        {1031, 1, 1, 98},
        {2000000000, 501, 1940000, 492000011},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameResult::experienceFor(c.score), c.experience) << c.score;
        EXPECT_EQ(GameResult::levelBonusFor(c.score, c.level), c.bonus) << c.score << " at " << c.level;
    }
}

TEST(GameResultRules, ActiveHoneyEventsMultiplyInSixtyFourBitsAndClamp) {
    // This instant is 22:13:20 in UTC, inside the default hours and outside the window that ends
    // at 00:00:01. The fixed zone keeps that true on any machine.
    Clock::setFixed({1700000000, 0});
    LocalTime::setTimeZone("UTC0");
    struct Case {
        const char* name;
        long long honey;
        std::vector<RefPtr<Dictionary>> events;
        int expected;
    } cases[] = {
        {"none", 120, {}, 120},
        {"2 and 3", 120, {honeyEvent("2"), honeyEvent("3")}, 720},
        {"one outside its hours", 120, {honeyEvent("2"), honeyEvent("3", "00:00:00", "00:00:01")}, 240},
        {"no gift value", 120, {honeyEvent("")}, 120},
        {"another gift", 120, {event({{"EventType", "specialTime"}, {"StartTime", "00:00:00"}, {"EndTime", "23:59:59"},
                                      {"GiftType", "gold"}, {"GiftValue", "5"}})}, 120},
        {"no event type", 120, {event({{"GiftValue", "5"}})}, 120},
        {"a negative multiple is ignored", 120, {honeyEvent("-4")}, 120},
        {"huge multiples", 1000000, {honeyEvent("999999999"), honeyEvent("999999999")}, 1000000000},
        {"huge honey", 1LL << 40, {}, 1000000000},
        {"negative honey", -5, {honeyEvent("2")}, 0},
    };
    // Multiples combine by multiplication, 120 * 2 * 3 = 720, and unusable ones count as 1. In the
    // huge case the full product would be near 10 to the 24th, beyond 64 bits, so the limit of
    // 1000000000 has to take effect before the second multiplication.
    for (const Case& c : cases) {
        auto events = Array::create();
        for (const auto& e : c.events) events->addObject(e);
        EXPECT_EQ(GameResult::honeyWithEvents(c.honey, events.get()), c.expected) << c.name;
    }
    // The zone and clock were set through static calls and outlive this test, so both are put
    // back. The loop uses EXPECT, so a failing row still gets here.
    LocalTime::setTimeZone("");
    Clock::useSystemClock();
}

TEST(GameResultRules, TheClimbPassesTiesAndStopsAtTheFirstHigherScore) {
    // Ranks count from 0, and the climb compares the new score with the entries above the player.
    // From rank 4, a score of 500 passes 300, 500 and 500 and stops under 900 at rank 1, while 499
    // stops under the first 500 at rank 3. A rank of -1, a player not in the list, is returned
    // unchanged.
    auto friends = friendsWithScores({900, 500, 500, 300, 100});
    struct Case {
        int myRank;
        long long score;
        int expected;
    } cases[] = {
        {4, 500, 1},   // both 500s are passed, the 900 stops it
        {4, 499, 3},
        {4, 1000, 0},
        {4, 50, 4},
        {0, 5000, 0},
        {-1, 5000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameResult::climbFrom(friends.get(), c.myRank, c.score), c.expected) << c.myRank << " " << c.score;
}

// A results screen with a delegate that counts its end.
class ResultsFixture : public ProfilePlayFixture, public ResultsLayerDelegate {
protected:
    void resultsFinished() override { ++finished_; }

    // Builds a scene with a touchable board below the results, which lets a test see whether the
    // results switch its touches off. The two raw pointers stay usable as long as the director
    // keeps the scene.
    ResultsLayer& open(const GameResult& result) {
        auto scene = Scene::create();
        auto board = Layer::create();
        board->setTouchEnabled(true);
        scene->addChild(board);
        auto results = ResultsLayer::create(this, board.get(), result);
        results_ = results.get();
        board_ = board.get();
        scene->addChild(results);
        harness_->director().pushScene(scene);
        // Enters the scene without letting time pass, so a test can look at the state before the
        // first animation.
        harness_->step(0);
        return *results_;
    }
    // Presses the button the results wait for, as a finger would.
    void pressWaiting() {
        Menu* menu = results_->waitingMenu();
        ASSERT_NE(menu, nullptr);
        // Sends a real touch through the harness to the menu's origin, so it relies on the button
        // lying there and fails to press if something above swallows touches.
        harness_->tap(menu->convertToWorldSpace({0, 0}));
        harness_->step();
    }
    AlertLayer* alert(int tag) const { return dynamic_cast<AlertLayer*>(results_->getChildByTag(tag)); }
    void confirm(int tag) { ProfilePlayFixture::confirm(results_, tag); }

    ResultsLayer* results_ = nullptr;
    Layer* board_ = nullptr;
    int finished_ = 0;
};

TEST_F(ResultsFixture, LevelUpAndTheLevel5GiftComeOnlyWithTheGameThatReachesLevel5) {
    struct Case {
        long long exp;  // level 4 from 2400, 5 from 5400, 6 from 10500
        int score;
        bool levelUp, gift;
    } cases[] = {
        {5350, 100000, true, true},     // 4 -> 5
        {2350, 100000, true, false},    // 3 -> 4
        {10450, 100000, true, false},   // 5 -> 6
        {2400, 100000, false, false},   // stays at 4
    };
    // The gift depends on this event being set as well as on the level.
    auto events = Array::create();
    events->addObject(event({{"EventType", "level5"}}));
    JxCommonUtil::setActionEvent(events.get());
    // A score of 100000 adds 97 experience. 5350 becomes 5447 and passes 5400 for level 5, 2350
    // becomes 2447 for level 4, 10450 becomes 10547 for level 6, and 2400 becomes 2497, still
    // level 4.
    for (const Case& c : cases) {
        user().exp = c.exp;
        const GameResult r = GameResult::compute(c.score, 0, false);
        EXPECT_EQ(r.levelUp, c.levelUp) << c.exp;
        EXPECT_EQ(r.level5Gift, c.gift) << c.exp;
        EXPECT_FALSE(GameResult::compute(c.score, 0, true).levelUp) << "never in a mini play";
    }
}

TEST_F(ResultsFixture, AFailedUploadIsRetriedUntilItSucceedsAndTheScreenStaysUntilThen) {
    user().exp = 5350;  // this game reaches level 5
    auto events = Array::create();
    events->addObject(event({{"EventType", "level5"}}));
    JxCommonUtil::setActionEvent(events.get());
    // The bonus uses level 4, the level before the game, although the game itself reaches 5: 9690,
    // so the final score is 109690.
    const int finalScore = 100000 + GameResult::levelBonusFor(100000, 4);
    GameFriends::getInstance().friendArray = friendsWithScores({200000, finalScore, 50000});
    // The player stands at rank 2, right below a friend whose score equals the final one, which
    // makes the tie decide the new rank.
    refCast<Friend>(GameFriends::getInstance().friendArray->objectAtIndex(2))->userId = "me";
    const int goldBefore = JxCommonUtil::getGoldMoney(), diamondsBefore = JxCommonUtil::getDiamondMoney();

    ResultsLayer& results = open(GameResult::compute(100000, 300, false));
    const GameResult& r = results.result();
    EXPECT_EQ(r.finalScore, finalScore);
    EXPECT_EQ(GameApplication::getInstance().playScore, r.finalScore);
    EXPECT_EQ(r.myRank, 2);
    EXPECT_EQ(r.newRank, 1) << "the friend with exactly the final score is passed";
    EXPECT_TRUE(r.newRecord);
    // The honey is credited on opening, before the upload has been answered, so retries must not
    // credit it again.
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), goldBefore + 300);
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), diamondsBefore + 10);

    ASSERT_EQ(host_->requests().size(), 1u);
    // Kept word for word, to prove that the retries repeat this request instead of computing a new
    // one.
    const std::string upload = host_->requests().back();
    EXPECT_NE(upload.find("\"UpdateResult\""), std::string::npos) << upload;
    EXPECT_NE(upload.find(std::to_string(r.finalScore)), std::string::npos) << upload;

    // The player goes through every panel while the upload fails.
    host_->answerError(error("UpdateResult"));
    ASSERT_NE(alert(ResultsLayer::kUploadRetryTag), nullptr);
    // Lets the game-over board arrive and start waiting for its button.
    harness_->run(2.5);
    pressWaiting();  // the game-over board's confirm: the retry alert keeps its touches
    EXPECT_FALSE(board_->isTouchEnabled());
    harness_->run(1);
    ASSERT_NE(results.getChildByTag(ResultsLayer::kRecordPanelTag), nullptr);
    EXPECT_NE(results.getChildByTag(ResultsLayer::kPaperTag), nullptr);
    EXPECT_TRUE(showsText(results.getChildByTag(ResultsLayer::kRecordPanelTag), Common::formatedString(finalScore)));
    pressWaiting();
    ASSERT_NE(results.getChildByTag(ResultsLayer::kLevelUpPanelTag), nullptr);
    // The level reached and the hearts it gives.
    EXPECT_EQ(r.newLevel, 5);
    EXPECT_TRUE(showsText(results.getChildByTag(ResultsLayer::kLevelUpPanelTag), "Lv. 5"));
    EXPECT_TRUE(showsText(results.getChildByTag(ResultsLayer::kLevelUpPanelTag),
                          PriceTag::text(PriceTag::Currency::Heart, GameResult::kLevelUpHearts)));
    pressWaiting();
    // The gift alert follows the level-up panel, and its confirmation leads on to the climb.
    ASSERT_NE(alert(ResultsLayer::kLevel5GiftTag), nullptr);
    confirm(ResultsLayer::kLevel5GiftTag);
    ASSERT_NE(results.getChildByTag(ResultsLayer::kClimbTag), nullptr);
    // Long enough for the climb to finish and remove itself. The panels are now through, and the
    // upload is what remains.
    harness_->run(3.5);
    EXPECT_EQ(results.getChildByTag(ResultsLayer::kClimbTag), nullptr);
    EXPECT_EQ(finished_, 0) << "the results wait for the upload";

    confirm(ResultsLayer::kUploadRetryTag);
    ASSERT_EQ(host_->requests().size(), 2u);
    EXPECT_EQ(host_->requests().back(), upload) << "the same result again";
    // A second failure must bring the retry alert back, not just the first.
    host_->answerError(error("UpdateResult"));
    confirm(ResultsLayer::kUploadRetryTag);
    ASSERT_EQ(host_->requests().back(), upload);
    host_->answerSuccess(R"({"action":"UpdateResult"})");
    EXPECT_EQ(finished_, 0) << "the level-up hearts are not uploaded yet";

    // Three sendings of the result and then the hearts, which are sent only after the result was
    // accepted.
    ASSERT_EQ(host_->requests().size(), 4u);
    EXPECT_NE(host_->requests().back().find("\"additionalHeart\":5"), std::string::npos) << host_->requests().back();
    host_->answerError(R"({"action":"UpdateHeart","tag":5,"error":{"status":-500,"message":"down"}})");
    // The alert carries the number of hearts in its user value, so the retry knows how many to
    // send.
    EXPECT_EQ(alert(ResultsLayer::kHeartRetryTag)->getUserValue(), 5);
    confirm(ResultsLayer::kHeartRetryTag);
    host_->answerSuccess(R"({"action":"UpdateHeart","tag":5})");
    EXPECT_EQ(finished_, 1);
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), goldBefore + 300) << "granted once, not per retry";
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), diamondsBefore + 10);
}

TEST_F(ResultsFixture, AMiniPlayUploadsNothingGrantsNothingAndShowsNoPanels) {
    // The same kind of ranking as in a full game, so the missing climb is due to the mini play and
    // not to an empty list.
    GameFriends::getInstance().friendArray = friendsWithScores({200000, 50000});
    refCast<Friend>(GameFriends::getInstance().friendArray->objectAtIndex(1))->userId = "me";
    const int goldBefore = JxCommonUtil::getGoldMoney();
    ResultsLayer& results = open(GameResult::compute(100000, 300, true));
    // The bonus still counts in the score shown: 100000 + 9600 at level 1.
    EXPECT_EQ(results.result().finalScore, 109600);
    harness_->run(2.5);
    pressWaiting();
    harness_->run(1);
    EXPECT_EQ(results.getChildByTag(ResultsLayer::kRecordPanelTag), nullptr);
    EXPECT_EQ(results.getChildByTag(ResultsLayer::kClimbTag), nullptr);
    // One confirmation ends the screen, without an answer from the host.
    EXPECT_EQ(finished_, 1);
    EXPECT_TRUE(host_->requests().empty());
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), goldBefore);
}

// The player's row climbs with the score of the game just played, never the season's old one.
TEST_F(ResultsFixture, TheClimbingRowShowsTheScoreOfThisGame) {
    user().exp = 0;
    // The player's old season score is 10072. The new one, 300000 + 28800 = 328800, passes 200000
    // but not 900000, so the row has one place to climb.
    GameFriends::getInstance().friendArray = friendsWithScores({900000, 200000, 10072});
    refCast<Friend>(GameFriends::getInstance().friendArray->objectAtIndex(2))->userId = "me";
    ResultsLayer& results = open(GameResult::compute(300000, 0, false));
    const std::string shown = Common::formatedString(results.result().finalScore);
    // Answered at once, so no retry alert comes up over the panels.
    host_->answerSuccess(R"({"action":"UpdateResult"})");
    harness_->run(2.5);
    pressWaiting();
    harness_->run(1);
    while (results.waitingMenu() && !results.getChildByTag(ResultsLayer::kClimbTag)) pressWaiting();
    // The loop above presses through whatever panels come before the climb, and also ends when
    // nothing waits for a press; the null check then reports the missing climb.
    Node* climb = results.getChildByTag(ResultsLayer::kClimbTag);
    ASSERT_NE(climb, nullptr);
    // Looks the row up anew at each call and returns a readable text when it is missing, so the
    // comparison fails instead of crashing.
    auto scoreOf = [&] {
        Node* own = climb->getChildByTag(ResultsLayer::kClimbOwnRowTag);
        auto* label = own ? dynamic_cast<Label*>(own->getChildByTag(FriendTableDataSource::kScoreTag)) : nullptr;
        return label ? label->getString() : std::string("no label");
    };
    EXPECT_EQ(scoreOf(), shown) << "from the start of the climb";
    // Partway through the climb, to catch a row that changes its score while moving.
    harness_->run(1.5);
    EXPECT_EQ(scoreOf(), shown);
}
