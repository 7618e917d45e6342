/*
 * Exercises the profile helpers through the process-wide GameUserInfo and GameFriends objects,
 * which the tests fill by hand. Text or JSON goes in, the helper runs, and the result is read back
 * from the same shared objects. A profile counts as present once privateDic and publicDic are set,
 * so several tests first check the answers without one. The order of steps matters, since later
 * expectations build on the state earlier calls left behind.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "bridge/BridgeFixture.h"
#include "profile/JxCommonUtil.h"
#include "profile/ProfileDefaults.h"

namespace {

class JxCommonUtilTest : public BridgeFixture {
protected:
    // The document lives only for this call, so later reads of the friends rest on what
    // GameFriends took out of it.
    void loadFriends(const char* json) {
        rapidjson::Document document;
        document.Parse(json);
        GameFriends::getInstance().setGameFriendFromJSON(document);
    }
    std::vector<long long> lastSeasonScores(const Array* friends) {
        std::vector<long long> scores;
        for (const auto& item : *friends) scores.push_back(refCast<GameFriends::LeaderBoardFriend>(item.get())->lastSeasonScore);
        return scores;
    }
};

} // namespace

TEST_F(JxCommonUtilTest, DefaultColourIndexIsTheFirstColourAccessoryCountedFromOne) {
    EXPECT_EQ(JxCommonUtil::getDefaultWearColorIndex(), kTestDefaultColorIndex);
    // With no content there is no colour accessory to count, and 0 is the answer instead of a
    // number.
    ContentTables::setConfig(nullptr);
    EXPECT_EQ(JxCommonUtil::getDefaultWearColorIndex(), 0);
}

TEST_F(JxCommonUtilTest, PublicDataUsesTheContentsDefaultColour) {
    RefPtr<Dictionary> dic = JxCommonUtil::makePublicDic("AD|1|2|0|3|0|0|0|4|hello|");
    ASSERT_NE(dic, nullptr);
    EXPECT_EQ(dic->dictionaryForKey("AD")->intForKey("WC"), kTestDefaultColorIndex);
    // The seventh value after the marker is WC. It goes in as 0 and comes out as 3, because
    // parsing has already put the default in the dictionary.
    EXPECT_EQ(JxCommonUtil::makePublicStr(dic), "AD|1|2|0|3|0|0|3|4|hello|");
}

TEST_F(JxCommonUtilTest, FirstPlayItemLevelsAndTheStatusMessage) {
    EXPECT_FALSE(JxCommonUtil::isFirstPlay());
    EXPECT_EQ(JxCommonUtil::getItemStatusArray(), nullptr);
    EXPECT_EQ(JxCommonUtil::getStatusMessage(), nullptr);
    JxCommonUtil::setStatusMessage("ignored without a profile");

    auto& user = GameUserInfo::getInstance();
    user.privateDic = ProfileDefaults::privateDic();
    user.publicDic = ProfileDefaults::publicDic(kTestDefaultColorIndex);
    // The flag is the text "first" in privateDic: "1" in a new profile, "0" after the reset.
    EXPECT_TRUE(JxCommonUtil::isFirstPlay());
    JxCommonUtil::resetFirstPlay();
    EXPECT_FALSE(JxCommonUtil::isFirstPlay());
    EXPECT_EQ(user.privateDic->textForKey("first"), "0");

    JxCommonUtil::getItemStatusArray()->dictionaryAtIndex(7)->setText("itemLevel", "2");
    EXPECT_EQ(JxCommonUtil::getItemLevel(7), 2);
    // Item 0 has no "itemLevel" in a new profile and reads as level 0, as do positions outside the
    // 14 items.
    EXPECT_EQ(JxCommonUtil::getItemLevel(0), 0);
    EXPECT_EQ(JxCommonUtil::getItemLevel(40), 0);
    EXPECT_EQ(JxCommonUtil::getItemLevel(-1), 0);

    EXPECT_EQ(JxCommonUtil::getStatusMessage(), nullptr);
    JxCommonUtil::setStatusMessage("good day | bad day");
    ASSERT_NE(JxCommonUtil::getStatusMessage(), nullptr);
    // The text is cut at the bar, which separates fields in the public string; the blank before it
    // stays.
    EXPECT_EQ(JxCommonUtil::getStatusMessage()->str(), "good day ");
    EXPECT_EQ(JxCommonUtil::makePublicStr(user.publicDic), "AD|1|0|0|0|0|0|3|1|good day |");
}

TEST_F(JxCommonUtilTest, EventMessages) {
    auto events = Array::create();
    for (const char* title : {"a", "b", "c"}) {
        auto event = Dictionary::create();
        event->setText("title", title);
        events->addObject(event);
    }
    events->addString("not an event");
    JxCommonUtil::setEventMessage(events);
    // The plain string is dropped, so three of the four entries remain.
    ASSERT_EQ(JxCommonUtil::getEventMessages()->count(), 3u);
    EXPECT_EQ(JxCommonUtil::getEventMessage(1)->textForKey("title"), "b");
    events->dictionaryAtIndex(1)->setText("title", "changed");
    EXPECT_EQ(JxCommonUtil::getEventMessage(1)->textForKey("title"), "b") << "a copy is kept";
    EXPECT_EQ(JxCommonUtil::getEventMessage(3), nullptr);
    EXPECT_EQ(JxCommonUtil::getEventMessage(-1), nullptr);

    JxCommonUtil::deleteEventMessage(0);
    EXPECT_EQ(JxCommonUtil::getEventMessage(0)->textForKey("title"), "b");
    // Position 9 is past the end and changes nothing, while -1 below empties the whole list.
    JxCommonUtil::deleteEventMessage(9);
    EXPECT_EQ(JxCommonUtil::getEventMessages()->count(), 2u);
    JxCommonUtil::deleteEventMessage(-1);
    EXPECT_EQ(JxCommonUtil::getEventMessages()->count(), 0u);

    JxCommonUtil::setActionEvent(events);
    // Unlike the event messages, action events keep the entry that is not a dictionary.
    EXPECT_EQ(JxCommonUtil::getActionEvents()->count(), 4u);
}

TEST_F(JxCommonUtilTest, RankingAndLastWeeksOrder) {
    loadFriends(R"({"app_friends":[{"user_id":1,"last_season_score":5},{"user_id":2,"last_season_score":20},
        {"user_id":3,"last_season_score":10},{"user_id":4,"last_season_score":6000000000}]})");
    Array* friends = GameFriends::getInstance().friendArray;
    GameUserInfo::getInstance().userId = "3";
    // The result is a zero-based position: user 3 is third in the JSON, hence 2. An id not in the
    // list, or no list, gives -1.
    EXPECT_EQ(JxCommonUtil::getMyRanking(friends), 2);
    GameUserInfo::getInstance().userId = "99";
    EXPECT_EQ(JxCommonUtil::getMyRanking(friends), -1);
    EXPECT_EQ(JxCommonUtil::getMyRanking(nullptr), -1);

    JxCommonUtil::sortWithLastSeason(friends);
    // The sort works in place, highest first. 6000000000 does not fit in 32 bits, so the score has
    // to stay 64 bits wide throughout.
    EXPECT_EQ(lastSeasonScores(friends), (std::vector<long long>{6000000000LL, 20, 10, 5}));
}

TEST_F(JxCommonUtilTest, SeasonScoreIsTheFirstLeaderboardsScore) {
    EXPECT_EQ(JxCommonUtil::getSeasonScore(), 0);
    rapidjson::Document document;
    document.Parse(R"({"scores":[{"leaderboard_key":"DEFAULT","season_score":70,"best_score":90},
        {"leaderboard_key":"OTHER","season_score":1}]})");
    GameUserInfo::getInstance().setGameUserInfoFromJSON(document);
    EXPECT_EQ(JxCommonUtil::getSeasonScore(), 70);
    EXPECT_EQ(GameUserInfo::getInstance().getBestScore(), 90);
}
