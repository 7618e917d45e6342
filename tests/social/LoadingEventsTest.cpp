/*
 * Runs the loading screen frame by frame against a canned message-server answer and checks which
 * notices and which ranking reward come up before home opens. A test sets the player, the cached
 * pictures and the answer first, then starts loading, waits for a layer and presses its buttons by
 * calling their handlers. The refusal record in UserDefault and the accounts in the service carry
 * over from one start to the next, which is what the restart tests rely on.
 */
#include <fstream>
#include <iterator>

#include "app/LoadLayer.h"
#include "bridge/GameUserInfo.h"
#include "engine/platform/Clock.h"
#include "engine/platform/UserDefault.h"
#include "profile/JxCommonUtil.h"
#include "profile/LocalTime.h"
#include "social/EventNoticeLayer.h"
#include "service/EconomyLedger.h"
#include "social/HomeFixture.h"
#include "social/LastWeekRankingLayer.h"
#include "social/PictureCache.h"
#include "social/RankingArt.h"
#include "support/SceneSearch.h"

// The loading screen's event notices and last week's ranking reward, against the real game
// service; the message server's answer is the fixture's stand-in.
class LoadingEventsTest : public HomeFixture {
protected:
    // A notice picture as if fetched before (the loopback server here serves no pictures: a
    // notice without a cached copy fails to download).
    static void cachePicture(const std::string& name) {
        std::ifstream in(std::string(ZUMBLO_BINARY_DIR) + "/assets/event/ver1.2/" + name, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing asset file gives an empty vector rather than a read error, so this check is
        // what names the absent picture.
        ASSERT_FALSE(bytes.empty()) << name;
        // The cache path is derived from the full picture URL, so storing under the bare file name
        // would leave the notice without its copy.
        ASSERT_TRUE(PictureCache::store(PictureCache::imagePath(EventNoticeLayer::pictureUrl(name)), bytes));
    }
    EventNoticeLayer* notices() const {
        LoadLayer* load = loadLayer();
        // Looked up by tag on each call, because a restart replaces the scene; null when the
        // loading layer or its child is absent.
        return load ? dynamic_cast<EventNoticeLayer*>(load->getChildByTag(LoadLayer::kNoticeTag)) : nullptr;
    }
    // The notice shown next, "" when home came first.
    std::string nextNotice() {
        // The layer can exist before a notice is up, so its presence is not enough: the index must
        // reach 0. Home ends the wait too, for when no notice is left.
        framesUntil([&] { return home() || (notices() && notices()->shownNotice() >= 0); });
        return home() ? "" : notices()->shownEventId();
    }
    // Starts loading again, as a new start of the game.
    void restart() {
        harness_->director().reset();
        startLoading();
    }
    LastWeekRankingLayer* lastWeek() const {
        LoadLayer* load = loadLayer();
        return load ? dynamic_cast<LastWeekRankingLayer*>(load->getChildByTag(LoadLayer::kLastWeekTag)) : nullptr;
    }
    int storedGold() {
        // Stays -1 if no account of kind 0 exists, so a missing row cannot pass for a player with
        // no gold.
        int gold = -1;
        service_->runInTransaction([&](ServiceStore& store, long long) {
            for (const StoreRow& row : store.query("SELECT private_data FROM accounts WHERE kind = 0"))
                gold = JsonDictionaryConverter::dictionaryFromJson(row.text(0))->intForKey("gold");
        });
        return gold;
    }
};

// Of the four events only a and c can appear: b has no cached picture and d is not a notice. Three
// starts follow: a is refused, then skipped, then shown again once its record is a day old.
TEST_F(LoadingEventsTest, ANoticeRefusedTodayIsSkippedTodayAndShownAgainTomorrow) {
    setPlayer(0, 0, 0, 5);
    cachePicture("event_welcome.png");
    cachePicture("event_level5.png");
    setMessageAnswer("{\"success\":true,\"event\":["
                     "{\"EventId\":\"a\",\"EventType\":\"notice\",\"ImageName\":\"event_welcome.png\"},"
                     "{\"EventId\":\"b\",\"EventType\":\"notice\",\"ImageName\":\"not there.png\"},"
                     "{\"EventId\":\"c\",\"EventType\":\"notice\",\"ImageName\":\"event_level5.png\"},"
                     "{\"EventId\":\"d\",\"EventType\":\"invite\"}]}");
    EXPECT_EQ(EventNoticeLayer::pictureUrl("not there.png"), app().assetServerRoot + "event/ver1.2/not%20there.png");

    startLoading();
    ASSERT_EQ(nextNotice(), "a");
    EXPECT_EQ(home(), nullptr) << "home waits for the notices";
    // The refusal is pressed before the notice is closed. Notice c is closed without it, so the
    // record must end up holding a alone.
    notices()->refusalButtonAction(nullptr);
    notices()->xButtonAction(nullptr);
    EXPECT_EQ(nextNotice(), "c") << "the notice whose picture failed is skipped";
    notices()->xButtonAction(nullptr);
    ASSERT_TRUE(framesUntil([&] { return home() != nullptr; }));
    std::string today = EventNoticeLayer::dayKey(Clock::nowSeconds());
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("Refusal"),
              "{\"Refusal\":[{\"EventId\":\"a\",\"date\":\"" + today + "\"}]}");

    restart();
    EXPECT_EQ(nextNotice(), "c") << "refused today";
    notices()->xButtonAction(nullptr);
    ASSERT_TRUE(framesUntil([&] { return home() != nullptr; }));
    EXPECT_NE(UserDefault::getInstance().getStringForKey("Refusal").find("\"a\""), std::string::npos)
        << "today's refusal is kept";

    // The next day the record is yesterday's: the notice shows again and the record goes.
    UserDefault::getInstance().setStringForKey("Refusal",
                                               "{\"Refusal\":[{\"EventId\":\"a\",\"date\":\"" +
                                                   EventNoticeLayer::dayKey(Clock::nowSeconds() - 86400) + "\"}]}");
    // Moving the stored date back 86400 seconds, one day, has the same effect as letting the clock
    // run on to tomorrow.
    restart();
    EXPECT_EQ(nextNotice(), "a");
    notices()->xButtonAction(nullptr);
    EXPECT_EQ(nextNotice(), "c");
    notices()->xButtonAction(nullptr);
    ASSERT_TRUE(framesUntil([&] { return home() != nullptr; }));
    // Only the outdated entry goes; the list itself stays, so the stored text is an empty array.
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("Refusal"), "{\"Refusal\":[]}");
}

// The moment is 2023-11-14 22:13:20 UTC. The year part is "19" followed by 2023 - 1900 = 123,
// giving 19123, and stored refusals are compared in this form.
TEST_F(LoadingEventsTest, DayKeyKeepsTheYearsSince1900) {
    // The zone is pinned because the day depends on it: nine hours east of UTC the same moment
    // already falls on the 15th.
    LocalTime::setTimeZone("UTC0");
    EXPECT_EQ(EventNoticeLayer::dayKey(1700000000), "19123-11-14");
    LocalTime::setTimeZone("");
}

// The notice's frame is 28 px wide: the tick box keeps a margin inside it.
TEST_F(LoadingEventsTest, TheRefusalTickBoxStandsInsideTheNoticesFrame) {
    RankingArt art;  // the generated sheets
    setPlayer(0, 0, 0, 5);
    cachePicture("event_welcome.png");
    setMessageAnswer("{\"success\":true,\"event\":[{\"EventId\":\"a\",\"EventType\":\"notice\",\"ImageName\":\"event_welcome.png\"}]}");
    startLoading();
    ASSERT_EQ(nextNotice(), "a");
    Node* picture = nullptr;
    Node* check = nullptr;
    // The first node with the check tag is kept, while a later node with the picture tag would
    // replace an earlier one.
    SceneSearch::forEachShown(notices(), [&](Node& node) {
        if (node.getTag() == EventNoticeLayer::kPictureTag) picture = &node;
        if (node.getTag() == EventNoticeLayer::kCheckTag && !check) check = &node;
    });
    ASSERT_TRUE(picture && check);
    const Rect notice = RankingArt::drawnBox(picture), box = RankingArt::drawnBox(check);
    // 40 is the 28 px frame plus a 12 px margin, measured from the notice's left edge and, below,
    // from its lower y edge.
    EXPECT_GE(box.minX(), notice.minX() + 40) << "tick box at " << box.minX() << ", notice at " << notice.minX();
    EXPECT_GE(box.minY(), notice.minY() + 40);
}

TEST_F(LoadingEventsTest, LastWeeksRankingRewardIsPaidOnceWhenTheGameStartsTwiceInAWeek) {
    setPlayer(1000, 0, 0, 5);
    service_->runInTransaction([](ServiceStore& store, long long now) {
        // The huge score is meant to put the player at the top, which the loop checks as ranking
        // 0. It is set before the grant in the same transaction.
        store.execute("UPDATE accounts SET last_season_score = 999999999 WHERE kind = 0");
        // The reward granted once, as the real message server grants it when it first flags it.
        FriendGraph everyone(store, true);
        EconomyLedger(store).grantRankingReward(store.queryInteger("SELECT user_id FROM accounts WHERE kind = 0", {}),
                                                everyone, now);
    });
    // A message server that asks every time: the game's own record still pays once.
    setMessageAnswer("{\"success\":true,\"rankingReward\":true}");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        // The first pass has no earlier scene to clear; the second resets the director and loads
        // again with the same accounts.
        if (start) restart();
        else startLoading();
        ASSERT_TRUE(framesUntil([&] { return lastWeek() != nullptr; }));
        EXPECT_EQ(lastWeek()->myRanking(), 0);
        lastWeek()->confirmMenuAction(nullptr);
        // The alert is answered only if confirming raised one, so both passes can share this code
        // and the gold decides the result.
        if (auto* reward = dynamic_cast<AlertLayer*>(lastWeek()->getChildByTag(LastWeekRankingLayer::kRewardAlert)))
            lastWeek()->alertButtonAction(reward, AlertLayer::kYesButton);
        ASSERT_TRUE(framesUntil([&] { return home() != nullptr; }));
        // The stored gold is polled, as it may be saved some frames after home opens. Both passes
        // expect 7000, so a second payment would show up as a different sum.
        EXPECT_TRUE(framesUntil([&] { return storedGold() == 7000; }));
        EXPECT_EQ(JxCommonUtil::getGoldMoney(), 7000);
    }
    EXPECT_TRUE(LastWeekRankingLayer::isRewardPaid());
}
