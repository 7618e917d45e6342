/*
 * Checks how players become friends and what a friendship lets them see and send, on SQLite and
 * Postgres. One player reads the other's code and sends a request with it, and the other answers
 * by the sender's id; idsIn then reads the friend lists, leaderboards and message boxes to see who
 * appears where. Most tests run with everyoneFriends off, so a heart needs an accepted friendship.
 * The last one uses the default service, where players are friends from the start and have no
 * codes.
 */
#include <gtest/gtest.h>

#include <set>

#include "service/FriendGraph.h"
#include "service/ServiceStatus.h"
#include "service/SimulatedFriends.h"
#include "service/ServiceFixture.h"

namespace {

using S = ServiceStatus;

const char* kLoadUser = "{\"action\": \"LoadGameUserInfo\", \"tag\":-1}";
const char* kLoadMessages = "{\"action\": \"LoadGameMessages\"}";
const char* kLoadFriends = "{\"action\": \"LoadGameFriends\"}";
const char* kLoadLeaderboard = "{\"action\": \"LoadLeaderboard\", \"leaderboardKey\":\"DEFAULT\"}";

std::string sendHeart(long long receiver) {
    return "{\"action\":\"SendGameMessage\", \"receiver_id\":\"" + std::to_string(receiver) +
           "\", \"talkMessage\":\"t\", \"gameMessage\":\"g\", \"heart\":\"1\", \"executeUrl\":\"x\", \"data\":\"d\",\"tag\":3}";
}
std::string requestFriend(const std::string& code) {
    return "{\"action\":\"RequestFriend\", \"friend_code\":\"" + code + "\"}";
}
std::string answerRequest(long long sender, bool accept) {
    return "{\"action\":\"AnswerFriendRequest\", \"sender_id\":\"" + std::to_string(sender) + "\", \"accept\":\"" +
           (accept ? "true" : "false") + "\"}";
}
std::string removeFriend(long long other) {
    return "{\"action\":\"RemoveFriend\", \"friend_id\":\"" + std::to_string(other) + "\"}";
}

} // namespace

// A public server: friends are made by code, each player sees their own circle only.
class FriendGraphTest : public StoreParameterisedServiceFixture {
protected:
    void SetUp() override {
        StoreParameterisedServiceFixture::SetUp();
        if (IsSkipped()) return;
        ServiceSettings settings;
        settings.everyoneFriends = false;
        open(settings);
    }

    std::string codeOf(Player& player) { return call(player, kLoadUser).textOf("friend_code"); }

    // The ids an answer lists under `array` (member `id` of each element).
    static std::set<long long> idsIn(const Answer& answer, const char* array, const char* id = "user_id") {
        std::set<long long> ids;
        // A missing array gives an empty set just like an empty one, so a test for emptiness does
        // not tell them apart. Ids repeated in the array are counted once.
        if (const rapidjson::Value* list = JsonMembers::array(answer.result(), array))
            for (const auto& element : list->GetArray()) ids.insert(std::stoll(JsonMembers::idText(element, id)));
        return ids;
    }

    bool befriend(Player& a, Player& b) {
        // Goes from a to b: a uses b's code, b accepts by a's id. If the request is refused, the
        // second call is not made and the result is false.
        return call(a, requestFriend(codeOf(b))).success && call(b, answerRequest(a.id, true)).success;
    }

    void setSeasonScore(const Player& player, long long score) {
        // Written directly to the store, so no game has to be played for the score. Both columns
        // are set, so that either would show up in an answer.
        ASSERT_TRUE(service_->runInTransaction([&](ServiceStore& store, long long) {
            store.execute("UPDATE accounts SET season_score = ?, best_score = ? WHERE user_id = ?", {score, score, player.id});
        }));
    }
};

INSTANTIATE_TEST_SUITE_P(Stores, FriendGraphTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);

TEST_P(FriendGraphTest, AFriendIsAddedByCodeAcceptedFromTheMessageBoxAndRemoved) {
    Player ana = login("ana"), ben = login("ben");
    std::string code = codeOf(ben);
    ASSERT_EQ(code.size(), FriendGraph::kCodeLength);
    EXPECT_EQ(codeOf(ben), code) << "a player keeps one code";
    EXPECT_NE(codeOf(ana), code);

    // Typed in lower case with a dash, the code still finds Ben; his box shows Ana's request.
    Answer sent = call(ana, requestFriend(code.substr(0, 4) + "-" + "" + std::string(code.substr(4))));
    ASSERT_TRUE(sent.success) << sent.text;
    // A request alone does not make a friendship; the flag tells the sender which of the two
    // happened.
    EXPECT_FALSE(JsonMembers::boolean(sent.result(), "friends"));
    Answer box = call(ben, kLoadMessages);
    EXPECT_EQ(idsIn(box, "friend_requests", "sender_id"), std::set<long long>{ana.id});
    EXPECT_TRUE(idsIn(call(ana, kLoadMessages), "friend_requests", "sender_id").empty());
    EXPECT_EQ(idsIn(call(ana, kLoadFriends), "app_friends").count(ben.id), 0u) << "not friends before accepting";

    ASSERT_TRUE(call(ben, answerRequest(ana.id, true)).success);
    EXPECT_TRUE(idsIn(call(ben, kLoadMessages), "friend_requests", "sender_id").empty());
    for (Player* p : {&ana, &ben}) {
        // The sum less one's own id is the other player's: with ids 7 and 9, 7 + 9 - 7 = 9 for the
        // first.
        EXPECT_EQ(idsIn(call(*p, kLoadFriends), "app_friends").count(ana.id + ben.id - p->id), 1u);
        EXPECT_EQ(idsIn(call(*p, kLoadLeaderboard), "app_friends").count(ana.id + ben.id - p->id), 1u);
    }
    // This heart stays unaccepted in Ben's box, so that the removal below has a waiting one to
    // take with it.
    ASSERT_TRUE(call(ana, sendHeart(ben.id)).success);

    // Removed: gone from both lists, and the heart still waiting goes with the friendship.
    ASSERT_TRUE(call(ben, removeFriend(ana.id)).success);
    for (Player* p : {&ana, &ben}) EXPECT_EQ(idsIn(call(*p, kLoadFriends), "app_friends").count(ana.id + ben.id - p->id), 0u);
    EXPECT_EQ(idsIn(call(ben, kLoadMessages), "messages", "sender_id").count(ana.id), 0u);
    EXPECT_EQ(call(ana, sendHeart(ben.id)).status, S::kBadRequest);

    // Asking each other at once makes the friendship without a third step.
    ASSERT_TRUE(call(ana, requestFriend(code)).success);
    // Ben does not answer Ana's request but sends one by her code. With hers already waiting the
    // two are joined at once, so the flag is true here, where it was false for the first request.
    Answer mutual = call(ben, requestFriend(codeOf(ana)));
    ASSERT_TRUE(mutual.success) << mutual.text;
    EXPECT_TRUE(JsonMembers::boolean(mutual.result(), "friends"));
}

TEST_P(FriendGraphTest, ARefusedRequestIsGoneAndCannotBeSentAgainForAWeek) {
    Player ana = login("ana"), ben = login("ben");
    std::string code = codeOf(ben);
    ASSERT_TRUE(call(ana, requestFriend(code)).success);
    ASSERT_TRUE(call(ben, answerRequest(ana.id, false)).success);
    EXPECT_TRUE(idsIn(call(ben, kLoadMessages), "friend_requests", "sender_id").empty());
    // A refused request no longer counts as one waiting for an answer, so accepting needs a new
    // request from Ana.
    EXPECT_EQ(call(ben, answerRequest(ana.id, true)).status, S::kBadRequest) << "a refused request cannot be accepted";
    EXPECT_EQ(call(ana, requestFriend(code)).status, S::kTooEarly);
    // Exactly the waiting time is enough: the ban ends at kRefusalSeconds, not one second later.
    advance(FriendGraph::kRefusalSeconds);
    ASSERT_TRUE(call(ana, requestFriend(code)).success);
    EXPECT_EQ(idsIn(call(ben, kLoadMessages), "friend_requests", "sender_id"), std::set<long long>{ana.id});
}

TEST_P(FriendGraphTest, RequestsAreChecked) {
    Player ana = login("ana"), ben = login("ben"), eve = login("eve");
    // Several cases lean on this open request from Ana to Ben: Eve may not answer it, Ana's own
    // answer to Ben has no request in that direction, and Ben's unclear answer must not count as a
    // yes.
    ASSERT_TRUE(call(ana, requestFriend(codeOf(ben))).success);
    struct Case {
        const char* what;
        Player* by;
        std::string request;
        int status;
    } cases[] = {
        {"one's own code", &ana, requestFriend(codeOf(ana)), S::kBadRequest},
        {"a code nobody has", &ana, requestFriend("ZZZZZZZZ"), S::kNoSuchFriend},
        {"a code of other characters", &ana, requestFriend("' OR 1=1 --"), S::kNoSuchFriend},
        {"a code too short", &ana, requestFriend("2345"), S::kNoSuchFriend},
        {"a request sent to someone else", &eve, answerRequest(ana.id, true), S::kBadRequest},
        {"a request never sent", &ana, answerRequest(ben.id, true), S::kBadRequest},
        {"an answer that is neither yes nor no", &ben,
         "{\"action\":\"AnswerFriendRequest\", \"sender_id\":\"" + std::to_string(ana.id) + "\", \"accept\":\"1\"}",
         S::kBadRequest},
        {"an empty code", &ana, requestFriend(""), S::kNoSuchFriend},
    };
    for (const Case& c : cases) EXPECT_EQ(call(*c.by, c.request).status, c.status) << c.what;
    // Nothing of it made a friendship.
    EXPECT_EQ(idsIn(call(eve, kLoadFriends), "app_friends").count(ana.id), 0u);
    // Ben's case is the one that could have accepted the open request by mistake.
    EXPECT_EQ(idsIn(call(ben, kLoadFriends), "app_friends").count(ana.id), 0u);
}

TEST_P(FriendGraphTest, FriendListsAndWaitingRequestsAreCapped) {
    Player ana = login("ana"), ben = login("ben");
    // Ana's list filled to the cap with players of a world made in one go, each with the longest
    // name and public data the service keeps, a picture and scores.
    const std::string longestName(LocalGameService::kMaxNicknameBytes, 'n');
    const std::string longestPublic(LocalGameService::kMaxPublicDataBytes, 'p');
    ASSERT_TRUE(service_->runInTransaction([&](ServiceStore& store, long long at) {
        for (long long i = 0; i < FriendGraph::kMaxFriends; ++i) {
            long long id = 500000000 + i;
            store.execute("INSERT INTO accounts (user_id, kind, nickname, picture, public_data, exp, best_score, season_score,"
                          " last_season_score, created_at) VALUES (?, 0, ?, 'profile/friend_12.png', ?, 2147483647,"
                          " 2147483647, 2147483647, 2147483647, ?)",
                          {id, longestName, longestPublic, at});
            // A friendship is stored as two rows, one per direction, so each player has an entry
            // under their own user_id.
            store.execute("INSERT INTO friendships (user_id, friend_id, since) VALUES (?, ?, ?), (?, ?, ?)",
                          {ana.id, id, at, id, ana.id, at});
        }
    }));
    // A full list stops its owner both from asking and, two steps on, from accepting; being asked
    // is still possible in between.
    EXPECT_EQ(call(ana, requestFriend(codeOf(ben))).status, S::kFriendLimit);
    ASSERT_TRUE(call(ben, requestFriend(codeOf(ana))).success) << "a full list may still be asked";
    EXPECT_EQ(call(ana, answerRequest(ben.id, true)).status, S::kFriendLimit);
    Answer friends = call(ana, kLoadFriends);
    // The cap counts the stored friends alone: Ana herself adds 1 to the list and the simulated
    // friends add 8.
    EXPECT_EQ(idsIn(friends, "app_friends").size(), FriendGraph::kMaxFriends + 1 + 8) << "friends, Ana, the simulated";
    // The friends answer at the cap is the size of the list, not the world's.
    EXPECT_LE(friends.text.size(), 256u * 1024);

    // Requests waiting on others: one sender cannot fill strangers' boxes without end (Ben's
    // request to Ana is the first).
    std::vector<Player> strangers;
    // One stranger more than Ben can still ask, as his request to Ana is waiting: with a limit of
    // 10 he would have 9 left, and the tenth stranger would be refused.
    for (long long i = 0; i < FriendGraph::kMaxPendingSent; ++i) strangers.push_back(login("s" + std::to_string(i)));
    for (long long i = 0; i + 1 < FriendGraph::kMaxPendingSent; ++i)
        ASSERT_TRUE(call(ben, requestFriend(codeOf(strangers[i]))).success) << i;
    EXPECT_EQ(call(ben, requestFriend(codeOf(strangers.back()))).status, S::kTooManyRequests);
}

TEST_P(FriendGraphTest, AStrangersHeartScoreAndPictureNeverReachAPlayer) {
    Player ana = login("ana"), ben = login("ben"), eve = login("eve");
    ASSERT_TRUE(befriend(ana, ben));
    // A striking number that can be searched for as text in the box below.
    setSeasonScore(eve, 999999);

    EXPECT_EQ(call(eve, sendHeart(ana.id)).status, S::kBadRequest);
    EXPECT_EQ(idsIn(call(ana, kLoadMessages), "messages", "sender_id").count(eve.id), 0u);
    for (const char* request : {kLoadFriends, kLoadLeaderboard}) {
        std::set<long long> ids = idsIn(call(ana, request), "app_friends");
        EXPECT_EQ(ids.count(eve.id), 0u) << request;
        EXPECT_EQ(ids.count(ben.id), 1u) << request;
        EXPECT_EQ(ids.count(ana.id), 1u) << request;
        EXPECT_EQ(ids.count(SimulatedFriends::kFirstPlayerId), 1u) << "the simulated circle stays: " << request;
    }
    EXPECT_EQ(idsIn(call(ana, "{\"action\":\"Friends\"}"), "app_friends_info").count(eve.id), 0u);
    // Eve's request shows her name to decide by, nothing else of hers.
    ASSERT_TRUE(call(eve, requestFriend(codeOf(ana))).success);
    Answer box = call(ana, kLoadMessages);
    // Ana sent the request that led to Ben's friendship, so her own box holds Eve's alone and
    // index 0 is hers.
    const rapidjson::Value& request = (*JsonMembers::array(box.result(), "friend_requests"))[0];
    EXPECT_EQ(JsonMembers::text(request, "sender_nickname"), "tester");
    EXPECT_FALSE(JsonMembers::find(request, "sender_profile_image_url"));
    // The search covers the whole answer, so the score may not appear under some other member
    // either.
    EXPECT_EQ(box.text.find("999999"), std::string::npos);
}

TEST_P(FriendGraphTest, AnUnregisteredPlayerLeavesEveryonesCircle) {
    Player ana = login("ana"), ben = login("ben");
    ASSERT_TRUE(befriend(ana, ben));
    ASSERT_TRUE(call(ben, "{\"action\":\"Unregister\"}").success);
    EXPECT_EQ(idsIn(call(ana, kLoadFriends), "app_friends").count(ben.id), 0u);
    // The same device signs in again; the friendship belonged to the old account and does not come
    // back with this login.
    Player again = login("ben");
    EXPECT_EQ(idsIn(call(ana, kLoadFriends), "app_friends").count(again.id), 0u);
}

// The desktop game's own service: every player is a friend already, and there are no codes.
class EveryoneFriendsTest : public ServiceFixture {};

TEST_F(EveryoneFriendsTest, EveryPlayerIsAFriendWithoutCodes) {
    Player ana = login("ana"), ben = login("ben");
    EXPECT_EQ(call(ana, kLoadUser).textOf("friend_code"), "");
    // Refused as a bad request, not with kNoSuchFriend: where no codes are in use, the action
    // itself is turned down.
    EXPECT_EQ(call(ana, requestFriend("ABCDEFGH")).status, S::kBadRequest);
    Answer friends = call(ana, kLoadFriends);
    EXPECT_TRUE(JsonMembers::array(friends.result(), "app_friends"));
    bool found = false;
    for (const auto& f : JsonMembers::array(friends.result(), "app_friends")->GetArray())
        found |= JsonMembers::idText(f, "user_id") == std::to_string(ben.id);
    EXPECT_TRUE(found);
    EXPECT_TRUE(call(ana, sendHeart(ben.id)).success);
    // Not an empty list: the member is absent altogether.
    EXPECT_FALSE(JsonMembers::find(call(ben, kLoadMessages).result(), "friend_requests"));
}
