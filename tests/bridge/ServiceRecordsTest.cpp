/*
 * Feeds hand-written service responses into the friend list, leaderboards, game messages, game
 * info and local user, then checks the records they leave behind. The JSON goes through one
 * parsing helper and into a loader on a singleton, and the checks read that same instance. Several
 * tests load twice, because the result of a load depends on what the previous one left: some
 * records are merged, others replaced. Ids sent as numbers are compared as text throughout.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "bridge/BridgeFixture.h"

namespace {

class ServiceRecordsTest : public BridgeFixture {
protected:
    // Parsing copies the strings into the document, so the text may be a temporary. A parse error
    // is reported with the offending text but does not stop the test, which goes on with the
    // document as it is.
    static rapidjson::Document json(const char* text) {
        rapidjson::Document document;
        document.Parse(text);
        EXPECT_FALSE(document.HasParseError()) << text;
        return document;
    }
    GameFriends& friends() { return GameFriends::getInstance(); }
};

} // namespace

// The four users cover the public data cases in order: readable, a second field of 2 instead of 1,
// unreadable text, and no public data at all. Each still gets its place in the array, so bad
// public data never drops a friend.
TEST_F(ServiceRecordsTest, LeaderboardFriendsKeepTheServicesOrderAndTheirProfiles) {
    friends().setGameFriendFromJSON(json(R"({"app_friends":[
        {"user_id":11,"nickname":"A","friend_nickname":"Ann","public_data":"AD|1|2|0|0|0|0|0|3|yo|","rank":1,
         "exp":900,"last_message_sent_at":"1700000000","best_score":9,"season_score":8,"last_season_score":7,
         "message_blocked":true},
        {"user_id":12,"public_data":"AD|2|2|0|0|0|0|0|3|yo|","last_message_sent_at":1700000000},
        {"user_id":13,"public_data":"broken"},
        {"user_id":14}]})"));
    // Fatal on purpose: the lines below dereference friends by index.
    ASSERT_EQ(friends().friendArray->count(), 4u);
    auto* first = friends().friendAtIndex(0);
    EXPECT_EQ(first->userId, "11");
    EXPECT_EQ(first->friendNickname, "Ann");
    EXPECT_TRUE(first->messageBlocked);
    EXPECT_EQ(first->rank, 1);
    EXPECT_EQ(first->exp, 900);
    EXPECT_EQ(first->lastSeasonScore, 7);
    // The third field of the text, 2, is what KI reads.
    EXPECT_EQ(first->publicDic()->textForKey("KI"), "2");
    EXPECT_EQ(first->publicDic()->dictionaryForKey("AD")->intForKey("WC"), kTestDefaultColorIndex);
    // Decimal text or number: the same time.
    EXPECT_EQ(first->lastMessageSentAt, 1700000000);
    EXPECT_EQ(friends().friendAtIndex(1)->lastMessageSentAt, 1700000000);
    // Another version, invalid or empty public data: an empty dictionary, not defaults.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(friends().friendAtIndex(i)->publicDic()->count(), 0u) << i;
}

// Guards against parsed public data being matched to a friend by position or id instead of by its
// text and the current content tables.
TEST_F(ServiceRecordsTest, AListLoadedAgainReadsEveryPublicDataForItsOwnText) {
    // An ASSERT inside a lambda leaves only the lambda, so a wrong count is reported here and the
    // calling test still continues.
    auto load = [&](const char* first, const char* second) {
        std::string text = std::string(R"({"app_friends":[{"user_id":11,"public_data":")") + first +
                           R"("},{"user_id":12,"public_data":")" + second + R"("}]})";
        friends().setGameFriendFromJSON(json(text.c_str()));
        ASSERT_EQ(friends().friendArray->count(), 2u);
    };
    // Looks the friend up on every call, so it reads the records of the latest load and holds no
    // pointer across loads.
    auto king = [&](std::size_t i) { return friends().friendAtIndex(i)->publicDic()->textForKey("KI"); };
    auto colour = [&](std::size_t i) { return friends().friendAtIndex(i)->publicDic()->dictionaryForKey("AD")->intForKey("WC"); };

    load("AD|1|2|0|0|0|0|0|3|yo|", "AD|1|3|0|0|0|0|0|3|hi|");
    // One text changed, the other moved to another friend.
    load("AD|1|5|0|0|0|0|0|3|yo|", "AD|1|2|0|0|0|0|0|3|yo|");
    // After the second load friend 11 has the new text with 5, and friend 12 has the text that
    // friend 11 had before, with 2. Data left over by position would still give 2 and 3.
    EXPECT_EQ(king(0), "5");
    EXPECT_EQ(king(1), "2");
    EXPECT_EQ(colour(1), kTestDefaultColorIndex);

    // New content with another default colour: the same texts read with the new default.
    auto accessories = Array::create();
    // A table with a single WC accessory makes the default colour read as 1.
    auto colourEntry = Dictionary::create();
    colourEntry->setText("category", "WC");
    accessories->addObject(colourEntry);
    auto config = Dictionary::create();
    config->setObject(accessories, "accessoryArray");
    ContentTables::setConfig(config);
    // The texts equal those of the previous load, so only the changed config can alter the result.
    // Reuse keyed on the text alone would return the old colour.
    load("AD|1|5|0|0|0|0|0|3|yo|", "AD|1|2|0|0|0|0|0|3|yo|");
    EXPECT_EQ(colour(0), 1);
    EXPECT_EQ(colour(1), 1);
}

// Talk friends are merged by user id: the second load names only user 1, which is updated, while
// user 2 stays, giving two entries.
TEST_F(ServiceRecordsTest, TalkFriendsFromEarlierLoadsStay) {
    friends().setGameFriendFromJSON(json(R"({"friends":[{"user_id":1,"nickname":"old"},{"user_id":2}]})"));
    friends().setGameFriendFromJSON(json(R"({"app_friends":[],"friends":[{"user_id":1,"nickname":"new",
        "supported_device":"true","last_message_sent_at":""}]})"));
    EXPECT_EQ(friends().talkFriendDic->count(), 2u);
    EXPECT_EQ(friends().talkFriend("1")->nickname, "new");
    // The text "true" counts as true, and a missing member reads as false.
    EXPECT_TRUE(friends().talkFriend("1")->supportedDevice);
    EXPECT_FALSE(friends().talkFriend("2")->supportedDevice);
    // Holds although the last load had an empty leaderboard list.
    EXPECT_TRUE(friends().hasGameFriends());
    friends().clear();
    EXPECT_FALSE(friends().hasGameFriends());
}

// Text "42" and number 43 both give their value, while empty text gives 0 rather than an error.
TEST_F(ServiceRecordsTest, TalkFriendSentTimeIsTextFirstThenNumber) {
    friends().setGameFriendFromJSON(json(R"({"friends":[{"user_id":1,"last_message_sent_at":"42"},
        {"user_id":2,"last_message_sent_at":43},{"user_id":3,"last_message_sent_at":""}]})"));
    EXPECT_EQ(friends().talkFriend("1")->lastMessageSentAt, 42);
    EXPECT_EQ(friends().talkFriend("2")->lastMessageSentAt, 43);
    EXPECT_EQ(friends().talkFriend("3")->lastMessageSentAt, 0);
}

// User 6 is in both lists, so one update must reach two separate records. The receiver id arrives
// as the text "6" and has to match a user id loaded as a number.
TEST_F(ServiceRecordsTest, SendingAHeartStampsTheReceiver) {
    friends().setGameFriendFromJSON(json(R"({"app_friends":[{"user_id":5},{"user_id":6}],
        "friends":[{"user_id":6},{"user_id":7}]})"));
    friends().updateGameFriendsWithJSON(json(R"({"receiver_id":"6","message_sent_at":1700000123})"));
    EXPECT_EQ(friends().friendAtIndex(0)->lastMessageSentAt, 0);
    EXPECT_EQ(friends().friendAtIndex(1)->lastMessageSentAt, 1700000123);
    EXPECT_EQ(friends().talkFriend("6")->lastMessageSentAt, 1700000123);

    // A receiver who is not on the leaderboard: only the talk friend changes.
    friends().updateGameFriendsWithJSON(json(R"({"receiver_id":"7","message_sent_at":99})"));
    // The leaderboard friends still hold the values from the first update.
    EXPECT_EQ(friends().friendAtIndex(0)->lastMessageSentAt, 0);
    EXPECT_EQ(friends().friendAtIndex(1)->lastMessageSentAt, 1700000123);
    EXPECT_EQ(friends().talkFriend("7")->lastMessageSentAt, 99);
}

// Game info creates the boards, and score loads then fill the one their key names. The entry
// without a key creates no board.
TEST_F(ServiceRecordsTest, LeaderboardsKeepOneScorePerUserAndKey) {
    auto& boards = KakaoLeaderBoards::getInstance();
    GameInfo::getInstance().setGameInfoFromJSON(json(R"({"leaderboards":[{"key":"DEFAULT"},{"key":"WEEK"},{}]})"));
    EXPECT_EQ(boards.leaderBoards->allKeys(), (std::vector<std::string>{"DEFAULT", "WEEK"}));

    boards.setLeaderBoardFromJSON(json(R"({"friends_count":2,"leaderboardKey":"DEFAULT","app_friends":[
        {"user_id":1,"best_score":10,"season_score":5,"last_season_score":3},{"user_id":2,"best_score":4}]})"));
    // Names user 1 again and leaves out user 2, with a friends count that differs from the number
    // of scores.
    boards.setLeaderBoardFromJSON(json(R"({"friends_count":3,"leaderboardKey":"DEFAULT","app_friends":[
        {"user_id":1,"best_score":11}]})"));
    EXPECT_EQ(boards.friendsCount, 3);
    auto* board = boards.findLeaderBoard("DEFAULT");
    // User 2 survives from the first load. User 1's score is replaced as a whole, so the season
    // score goes from 5 to 0 because the second load omits it. The count of 3 is the service's own
    // number, not derived from the two scores held.
    EXPECT_EQ(board->scores->count(), 2u);
    EXPECT_EQ(board->scoreForUser("1")->bestScore, 11);
    EXPECT_EQ(board->scoreForUser("1")->seasonScore, 0);
    EXPECT_EQ(board->scoreForUser("2")->bestScore, 4);

    // Known keys are not emptied by a later game-info load.
    GameInfo::getInstance().setGameInfoFromJSON(json(R"({"leaderboards":[{"key":"DEFAULT"}]})"));
    EXPECT_EQ(boards.findLeaderBoard("DEFAULT")->scores->count(), 2u);
}

// Messages with the same id are all kept on load, here m1, m2, m1.
TEST_F(ServiceRecordsTest, GameMessagesAndTheirRemoval) {
    auto& messages = KakaoGameMessages::getInstance();
    messages.setGameMessagesFromJSON(json(R"({"messages":[
        {"message_id":"m1","sender_id":77,"sender_nickname":"Bo","sender_profile_image_url":"http://p",
         "data":"heart","message":"hi","sent_at":1700000000},
        {"message_id":"m2"},{"message_id":"m1"}]})"));
    ASSERT_EQ(messages.messages->count(), 3u);
    auto* first = refCast<KakaoGameMessages::GameMessage>(messages.messages->objectAtIndex(0));
    EXPECT_EQ(first->senderId, "77");
    EXPECT_EQ(first->data, "heart");
    EXPECT_EQ(first->sentAt, 1700000000);
    // The response carries no kind, so a loaded message gets this one.
    EXPECT_EQ(first->kind, KakaoGameMessages::GameMessage::Service);

    // Removal takes only the first match, leaving m2 and then the second m1. An unknown id changes
    // nothing.
    messages.removeGameMessage("m1");
    ASSERT_EQ(messages.messages->count(), 2u);
    EXPECT_EQ(refCast<KakaoGameMessages::GameMessage>(messages.messages->objectAtIndex(1))->messageId, "m1");
    messages.removeGameMessage("absent");
    EXPECT_EQ(messages.messages->count(), 2u);
}

TEST_F(ServiceRecordsTest, GameInfoAndLocalUserReadTheirMembers) {
    GameInfo::getInstance().setGameInfoFromJSON(json(R"({"name":"zumblo","min_version_for_android":"1.5",
        "current_version_for_android":"1.6","game_message_interval":3600,"heart_regen_interval":720,
        "invitation_interval":2592000,"last_score_reset_timestamp":1699000000,"next_score_reset_timestamp":1700600000,
        "score_reset_wday":1,"message_limit":"many"})"));
    auto& info = GameInfo::getInstance();
    EXPECT_EQ(info.minVersionForAndroid, "1.5");
    EXPECT_EQ(info.gameMessageInterval, 3600);
    EXPECT_EQ(info.heartRegenInterval, 720);
    EXPECT_EQ(info.nextScoreResetTimestamp, 1700600000);
    // Text that is not a number reads as 0.
    EXPECT_EQ(info.messageLimit, 0);
    info.clear();
    EXPECT_EQ(info.name, "");
    EXPECT_EQ(info.invitationInterval, 0);

    // This id is 2^64 - 1, the largest unsigned 64-bit value. Reading it as a signed integer or a
    // double would change its digits.
    KakaoLocalUser::getInstance().setLocalUserFromJSON(json(R"({"user_id":18446744073709551615,"verified":1})"));
    EXPECT_EQ(KakaoLocalUser::getInstance().userId, "18446744073709551615");
    EXPECT_FALSE(KakaoLocalUser::getInstance().verified) << "only the literal true";
}
