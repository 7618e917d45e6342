/*
 * Drives a local game service through its JSON requests and checks the answers, the stored rows
 * and the log, mostly once against SQLite and once against Postgres. A typical test logs a player
 * in, sends request texts carrying that player's tokens, and moves a fake clock held in now_
 * instead of waiting, so expiry, heart regeneration and weekly resets fall on exact seconds.
 * Reopening the service within a test keeps the stored data, which lets restarts, changed settings
 * and simulated purchase failures be tried on the same account. Steps inside a test build on the
 * hearts, orders and time left by the steps before them, so their order matters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/Log.h"
#include "profile/PublicDataString.h"
#include "service/ServiceSchema.h"
#include "service/ServiceStatus.h"
#include "service/SimulatedFriends.h"
#include "service/WeeklyReset.h"
#include "service/ServiceFixture.h"

namespace {

using S = ServiceStatus;

// Builds the upload in which the game states the hearts it believes it has (current) and the
// change it wants (additional, negative to spend). The service compares current with its own
// count, so a test must pass the real stock or expect kHeartMismatch.
std::string updateHeart(int additional, int current, int tag = 7) {
    return "{\"action\":\"UpdateHeart\", \"additionalHeart\":" + std::to_string(additional) +
           ", \"currentHeart\":" + std::to_string(current) + ", \"tag\":" + std::to_string(tag) + "}";
}

// The receiver id and the heart count travel as JSON strings, unlike the numeric tag, which the
// service echoes in its answer.
std::string sendHeart(long long receiver) {
    return "{\"action\":\"SendGameMessage\", \"receiver_id\":\"" + std::to_string(receiver) +
           "\", \"talkMessage\":\"t\", \"gameMessage\":\"g\", \"heart\":\"1\", \"executeUrl\":\"x\", \"data\":\"d\",\"tag\":3}";
}

std::string invite(long long receiver) {
    return "{\"action\":\"SendInviteGameMessage\", \"receiver_id\":\"" + std::to_string(receiver) +
           "\", \"talkMessage\":\"t\", \"executeUrl\":\"x\", \"tag\":4}";
}

const char* kLoadUser = "{\"action\": \"LoadGameUserInfo\", \"tag\":-1}";
const char* kLoadMessages = "{\"action\": \"LoadGameMessages\"}";

// Members of the simulated circle are picked by their offset from the first id. The tests rely on
// what the friend at that offset refuses, so reordering the circle means changing these offsets.
constexpr long long kFriendWhoBlocks = SimulatedFriends::kFirstPlayerId + 5;
constexpr long long kTalkFriend = SimulatedFriends::kFirstTalkFriendId;
// Offsets 0, 1 and 3 from the first talk friend are used as ordinary invitation targets, while 2
// and 4 are the ones that get refused.
constexpr long long kTalkFriendUnsupported = SimulatedFriends::kFirstTalkFriendId + 2;
constexpr long long kTalkFriendWhoBlocks = SimulatedFriends::kFirstTalkFriendId + 4;

} // namespace

// A TEST_P on this class runs once per StoreKind listed in the instantiation below, so its SQL has
// to be valid in both databases.
class LocalGameServiceTest : public StoreParameterisedServiceFixture {};
// What needs one store only: damage to a database file, other processes on the same file, and
// the texts of the failure setting.
class LocalGameServiceSqliteTest : public ServiceFixture {};

INSTANTIATE_TEST_SUITE_P(Stores, LocalGameServiceTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         storeName);

// Without tokens, Authorized still gets an answer saying "false", whereas LoadGameInfo is refused
// with kNotAuthorized. Made-up tokens are treated like missing ones.
TEST_P(LocalGameServiceTest, LoginIssuesTokensThatEveryRequestNeeds) {
    EXPECT_EQ(parse(raw("{\"action\":\"Authorized\"}")).textOf("authorized"), "false");
    EXPECT_EQ(parse(raw("{\"action\":\"LoadGameInfo\"}")).status, S::kNotAuthorized);
    EXPECT_EQ(parse(raw("{\"action\":\"LoadGameInfo\"}", {"forged", "forged"})).status, S::kNotAuthorized);

    // Sent through raw to see the whole reply: one request yields two answers, and the Token
    // answer has to precede the Login answer.
    ServiceReply reply = raw("{\"action\": \"Login\"}", {}, "device-1");
    ASSERT_EQ(reply.size(), 2u);  // the Token answer comes first
    EXPECT_NE(reply[0].text.find("\"action\":\"Token\""), std::string::npos);
    Player me = login("device-1");
    EXPECT_EQ(call(me, "{\"action\":\"Authorized\"}").textOf("authorized"), "true");
    EXPECT_TRUE(call(me, "{\"action\":\"LoadGameInfo\"}").success);
    EXPECT_EQ(login("device-1").id, me.id) << "the same device opens the same account";
    EXPECT_NE(login("device-2").id, me.id);

    // The database holds only digests of the tokens.
    for (const StoreRow& row : service_->store().query("SELECT hash FROM tokens"))
        EXPECT_NE(row.text(0), me.tokens.access);
}

// The maker's endpoints beside the service ask it whose access token a request carries.
TEST_P(LocalGameServiceTest, AccessTokenOwnerNamesOnlyTheOwnerOfALiveAccessToken) {
    Player me = login("device-1");
    Player other = login("device-2");
    auto owner = [&](const std::string& token) {
        // Starts at -1 so that a transaction that never ran its body cannot be mistaken for 0, the
        // result for a token that has no owner.
        long long id = -1;
        service_->runInTransaction([&](ServiceStore&, long long now) { id = service_->accessTokenOwner(token, now); });
        return id;
    };
    struct Case {
        const char* what;
        std::string token;
        long long owner;
    };
    // A refresh token must give 0 although it is genuine and belongs to a player, since otherwise
    // it could stand in for an access token.
    for (const Case& c : {Case{"mine", me.tokens.access, me.id}, Case{"the other's", other.tokens.access, other.id},
                          Case{"none", "", 0}, Case{"forged", "forged", 0},
                          Case{"a refresh token", me.tokens.refresh, 0}}) {
        EXPECT_EQ(owner(c.token), c.owner) << c.what;
    }
    // One second past the lifetime, so the check does not depend on whether the last second still
    // counts as live.
    advance(service_->settings().accessTokenLifetime + 1);
    EXPECT_EQ(owner(me.tokens.access), 0) << "expired";
    EXPECT_TRUE(call(me, "{\"action\":\"Authorized\"}").success) << "the refresh token was not used up";
}

TEST_P(LocalGameServiceTest, ExpiredAccessTokenIsRenewedWithTheRefreshToken) {
    Player me = login();
    advance(ServiceSettings{}.accessTokenLifetime + 1);
    // The copy keeps the old token pair. The call below leaves the renewed pair in me, so
    // afterwards me is let in and before is refused.
    Player before = me;
    Answer init = call(me, "{\"action\":\"Init\", \"access_token\":\"" + me.tokens.access + "\", \"refresh_token\":\"" +
                               me.tokens.refresh + "\"}");
    ASSERT_TRUE(init.token);
    EXPECT_NE(init.token->access, before.tokens.access);
    EXPECT_TRUE(call(me, kLoadUser).success);
    EXPECT_EQ(call(before, kLoadUser).status, S::kNotAuthorized) << "the refresh token is used up";

    // Stale tokens kept by the game are cleared at Init.
    Answer stale = parse(raw("{\"action\":\"Init\", \"access_token\":\"old\", \"refresh_token\":\"old\"}"));
    // An answer that carries an empty token pair differs from one that carries none: the empty
    // pair tells the game to forget the tokens it has stored.
    ASSERT_TRUE(stale.token);
    EXPECT_TRUE(stale.token->empty());
}

TEST_P(LocalGameServiceTest, LogoutAndUnregister) {
    Player me = login();
    ASSERT_TRUE(call(me, updateHeart(0, 5)).success);
    Answer out = call(me, "{\"action\": \"Logout\"}");
    ASSERT_TRUE(out.success && out.token);
    EXPECT_TRUE(out.token->empty());
    EXPECT_EQ(call(me, kLoadUser).status, S::kNotAuthorized);

    me = login();
    // A result is accepted for a game that was started, so a heart is spent before UpdateResult.
    // The upload gives the account experience and a profile, which the new account at the end must
    // not show.
    ASSERT_TRUE(call(me, "{\"action\":\"UseHeart\", \"useHeart\":1}").success);
    ASSERT_TRUE(call(me, "{\"action\":\"UpdateResult\", \"leaderboardKey\":\"DEFAULT\", \"score\":5000, \"exp\":40,"
                         " \"public_data\":\"AD|1|\", \"private_data\":{\"V\":\"1\"}}")
                    .success);
    long long oldId = me.id;
    Answer gone = call(me, "{\"action\": \"Unregister\"}");
    ASSERT_TRUE(gone.success && gone.token && gone.token->empty());
    EXPECT_EQ(call(me, kLoadUser).status, S::kNotAuthorized);
    // The DeleteUser sent right after it, and any repeat, find nothing to delete.
    Player signedOut{{}, me.device, 0};
    // These two succeed with no tokens at all, unlike kLoadUser above, so repeating the deletion
    // never shows the player an error.
    EXPECT_TRUE(call(signedOut, "{\"action\": \"DeleteUser\"}").success);
    EXPECT_TRUE(call(signedOut, "{\"action\": \"Unregister\"}").success);
    // Looks in the table itself, because a refused request would only prove that the session ended
    // and not that the account row is gone.
    EXPECT_EQ(service_->store().queryInteger("SELECT COUNT(*) FROM accounts WHERE user_id = ?", {oldId}), 0);

    Player again = login();
    EXPECT_NE(again.id, oldId);
    Answer fresh = call(again, kLoadUser);
    EXPECT_EQ(fresh.number("exp"), 0);
    EXPECT_EQ(fresh.textOf("private_data"), "");
}

TEST_P(LocalGameServiceTest, HeartsAreSpentRegeneratedAndCapped) {
    Player me = login();
    ServiceSettings rules;
    Answer user = call(me, kLoadUser);
    EXPECT_EQ(user.number("heart"), rules.rechargeableHeart);
    EXPECT_EQ(user.number("heart_regen_starts_at"), 0);

    // Spends the full stock of 5 one at a time without moving the clock, so the request after the
    // loop finds 0 hearts and is refused.
    for (int i = rules.rechargeableHeart; i > 0; --i) ASSERT_TRUE(call(me, "{\"action\":\"UseHeart\", \"useHeart\":1}").success);
    EXPECT_EQ(call(me, "{\"action\":\"UseHeart\", \"useHeart\":1}").status, S::kNotEnoughHearts);
    EXPECT_EQ(call(me, kLoadUser).number("heart_regen_starts_at"), kStart) << "the countdown began with the first heart spent";

    // With an interval of 720 seconds, the stock is still 0 at kStart + 719 and becomes 1 at
    // kStart + 720. The countdown base then moves on by that one interval.
    advance(rules.heartRegenInterval - 1);
    EXPECT_EQ(hearts(me), 0);
    advance(1);
    EXPECT_EQ(hearts(me), 1);
    EXPECT_EQ(call(me, kLoadUser).number("heart_regen_starts_at"), kStart + rules.heartRegenInterval);
    // Counted without a limit, 100 intervals would bring the stock from 1 to 101. It stops at 5,
    // and the base becomes 0 because a full stock has no countdown running.
    advance(100LL * rules.heartRegenInterval);
    EXPECT_EQ(hearts(me), rules.rechargeableHeart) << "regeneration stops at the regenerating cap";
    EXPECT_EQ(call(me, kLoadUser).number("heart_regen_starts_at"), 0);

    // Additional hearts (each case's own gift) go past the regenerating cap up to the ceiling; a
    // wrong count is refused.
    struct Case {
        // The rows run in order on one account, and current is what the client claims at that
        // point. 5 + 3 gives 8; claiming 5 while holding 8 is a mismatch; 500 more is cut at
        // maxHeart; spending 100 is more than the stock; spending 95 leaves 4. The last row
        // therefore holds only while maxHeart is 99, and a new ceiling needs new numbers here.
        int additional, current, status, heartsAfter;
    } cases[] = {
        {3, 5, 0, 8},
        {1, 5, S::kHeartMismatch, 8},
        {500, 8, 0, rules.maxHeart},
        {-100, rules.maxHeart, S::kNotEnoughHearts, rules.maxHeart},
        {-95, rules.maxHeart, 0, 4},
    };
    for (const Case& c : cases) {
        // Positive rows need a gift that covers them before the upload. Negative rows only spend,
        // so they need none.
        if (c.additional > 0) giftHearts(me, c.additional);
        Answer answer = call(me, updateHeart(c.additional, c.current));
        EXPECT_EQ(answer.status, c.status) << c.additional;
        // The tag comes back on refused requests too, so the game can match a failure to the
        // request that caused it.
        EXPECT_EQ(answer.tag, 7);
        EXPECT_EQ(hearts(me), c.heartsAfter) << c.additional;
    }
}

// A countdown stored by a clock ahead of this one (a `--fast` run, a clock set back since) is counted
// from now: the hearts stay, none comes early, and none is withheld until the old time comes back.
TEST_P(LocalGameServiceTest, AHeartCountdownBasedInTheFutureIsCountedFromNow) {
    ServiceSettings rules;
    const long long interval = rules.heartRegenInterval;
    struct Case {
        const char* name;
        // Three different requests take the first look at the future base, since the correction
        // has to happen whichever of them arrives first. The refused UseHeart asks for 9 hearts
        // out of 3, so even a request that fails must store the corrected base.
        const char* firstRead;  // the request that meets the future base first
        // The values cover a base less than one interval ahead (400 and 360 of 720 seconds) and
        // one many intervals ahead.
        long long ahead;        // how far the earlier clock ran ahead
    } cases[] = {
        {"heart info", "{\"action\": \"LoadHeartInfo\", \"tag\":0}", 400},
        {"user record", kLoadUser, 30 * interval},
        {"a refused UseHeart", "{\"action\":\"UseHeart\", \"useHeart\":9}", interval / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock is set ahead before the login, and the device name differs per case, so each
        // round starts with a new account whose countdown begins in the future.
        now_ = kStart + c.ahead;
        Player me = login("device-" + std::string(c.name));
        ASSERT_TRUE(call(me, updateHeart(-2, rules.rechargeableHeart)).success);  // countdown based at kStart + ahead
        const int left = rules.rechargeableHeart - 2;

        // Back to the earlier time: the stored base now lies c.ahead seconds in the future.
        now_ = kStart;
        LogCapture log;
        call(me, c.firstRead);
        Answer user = call(me, kLoadUser);
        EXPECT_EQ(user.number("heart"), left) << "no heart lost";
        EXPECT_EQ(user.number("heart_regen_starts_at"), kStart);
        // Two requests have read the record by now, yet one log line is expected. The first must
        // write the new base back, or the second would correct it and log again.
        EXPECT_EQ(log.count("heart countdown began at"), 1) << "one line, and the base kept as now";

        // The wait is a full interval from kStart: 3 hearts at kStart + 719 and 4 at kStart + 720,
        // however far ahead the old base was.
        advance(interval - 1);
        EXPECT_EQ(hearts(me), left) << "none early";
        advance(1);
        EXPECT_EQ(hearts(me), left + 1);
        EXPECT_EQ(call(me, kLoadUser).number("heart_regen_starts_at"), kStart + interval);
    }

    // A full stock with a future base just has no countdown; a clock going back after a read
    // takes no heart away.
    now_ = kStart + 400;
    Player full = login("device-full");
    // Spending one heart at kStart + 400 leaves 4 and starts a countdown there. The gifted heart
    // then fills the stock to 5, so when the clock goes back to kStart the base must read 0
    // instead of being moved to now.
    ASSERT_TRUE(call(full, updateHeart(-1, rules.rechargeableHeart)).success);
    giftHearts(full, 1);
    ASSERT_TRUE(call(full, updateHeart(1, rules.rechargeableHeart - 1)).success);
    now_ = kStart;
    EXPECT_EQ(hearts(full), rules.rechargeableHeart);
    EXPECT_EQ(call(full, kLoadUser).number("heart_regen_starts_at"), 0);
    ASSERT_TRUE(call(full, updateHeart(-1, rules.rechargeableHeart)).success);
    // Takes the clock 3600 seconds behind the base just set at kStart. Counting the negative time
    // as whole intervals would subtract 5 hearts, but the stock has to stay at 4.
    advance(-5 * interval);
    EXPECT_EQ(hearts(full), rules.rechargeableHeart - 1);
    // The previous read moved the base to kStart - 3600, so one interval later the heart arrives,
    // although the clock is still 2880 seconds short of kStart.
    advance(interval);
    EXPECT_EQ(hearts(full), rules.rechargeableHeart);
}

TEST_P(LocalGameServiceTest, TheProfileTextsAreKeptAsUploaded) {
    Player me = login();
    // The doubled escapes leave \"hi\" in the JSON text, which decodes to plain quotes. The
    // expected value below therefore has no backslashes.
    const std::string publicText = "AD|1|2|0|17|0|8|3|1|say \\\"hi\\\"|";
    ASSERT_TRUE(call(me, "{\"action\":\"UpdateUser\", \"additionalHeart\":0, \"currentHeart\":5, \"public_data\":\"" +
                             publicText + "\", \"private_data\":{\"V\":\"1\",\"gold\":\"2000\"}, \"tag\":1}")
                    .success);
    Answer user = call(me, kLoadUser);
    EXPECT_EQ(user.textOf("public_data"), "AD|1|2|0|17|0|8|3|1|say \"hi\"|");
    // The private data goes up as a JSON object and comes back as a string holding that object's
    // text, with the members in their uploaded order.
    EXPECT_EQ(user.textOf("private_data"), "{\"V\":\"1\",\"gold\":\"2000\"}");

    ASSERT_TRUE(call(me, "{\"action\":\"UpdatePrivateData\", \"additionalHeart\":0, \"currentHeart\":5, "
                         "\"private_data\":{\"V\":\"1\",\"gold\":\"10\"}, \"tag\":1}")
                    .success);
    EXPECT_EQ(call(me, kLoadUser).textOf("private_data"), "{\"V\":\"1\",\"gold\":\"10\"}") << "the last upload wins";
    EXPECT_EQ(call(me, "{\"action\":\"UpdatePrivateData\", \"additionalHeart\":0, \"currentHeart\":5, "
                       "\"private_data\":\"not json\", \"tag\":1}")
                  .status,
              S::kBadRequest)
        << "a text that is not a profile cannot be checked";
    // The refused upload must leave the earlier text in place and not blank it.
    EXPECT_EQ(call(me, kLoadUser).textOf("private_data"), "{\"V\":\"1\",\"gold\":\"10\"}");
    // Valid JSON is not enough: an array is refused as well, because a profile has to be an
    // object.
    EXPECT_EQ(call(me, "{\"action\":\"UpdatePrivateData\", \"additionalHeart\":0, \"currentHeart\":5, "
                       "\"private_data\":[1], \"tag\":1}")
                  .status,
              S::kBadRequest);
}

TEST_P(LocalGameServiceTest, ResultsKeepBestAndSeasonScoresAndTheWeekMovesThem) {
    Player me = login();
    // Each result closes a game started with UseHeart, as the game posts them.
    auto result = [&](long long score) {
        // If no heart can be spent, an empty Answer is returned, and the ASSERT_TRUE at the caller
        // reports it there.
        if (!call(me, "{\"action\":\"UseHeart\", \"useHeart\":1}").success) return Answer{};
        advance(kGameSeconds);
        Answer answer = call(me, "{\"action\":\"UpdateResult\", \"leaderboardKey\":\"DEFAULT\", \"score\":" +
                                     std::to_string(score) +
                                     ", \"exp\":97, \"public_data\":\"AD|1|\", \"private_data\":{\"V\":\"1\"}}");
        replayResults();
        return answer;
    };
    auto score = [&](const char* name) {
        Answer user = call(me, kLoadUser);
        const rapidjson::Value* scores = JsonMembers::array(user.result(), "scores");
        // Yields -1 when the user record has no score entry, which cannot be confused with a real
        // season score of 0. The entry points into user, so the number is taken out before that
        // answer goes away.
        return scores && scores->Size() ? JsonMembers::int64((*scores)[0], name) : -1;
    };
    ASSERT_TRUE(result(100000).success);
    // The lower second score has to leave both the best and the season score at 100000, while its
    // experience still counts: 97 + 97 = 194.
    ASSERT_TRUE(result(40000).success);
    EXPECT_EQ(score("best_score"), 100000);
    EXPECT_EQ(score("season_score"), 100000);
    EXPECT_EQ(call(me, kLoadUser).number("exp"), 194);
    EXPECT_EQ(call(me, "{\"action\":\"UpdateResult\", \"leaderboardKey\":\"OTHER\", \"score\":1, \"exp\":0, "
                       "\"public_data\":\"\", \"private_data\":{}}")
                  .status,
              S::kBadRequest);

    WeeklyReset week(ServiceSettings{}.scoreResetWday, ServiceSettings{}.scoreResetHour);
    // Sets the clock to the exact second of the reset, which already belongs to the new week: the
    // season score reads 0 and 100000 has moved to the last season.
    now_ = week.next(kStart);
    EXPECT_EQ(score("season_score"), 0);
    EXPECT_EQ(score("last_season_score"), 100000);
    EXPECT_EQ(score("best_score"), 100000);
    ASSERT_TRUE(result(7000).success);
    // The 7000 points were scored in the week after the first reset, and this jumps to the fourth
    // reset. The week just ended had no games, so the last season must read 0. Moving the scores
    // by a single step, whatever the number of missed weeks, would wrongly show 7000.
    now_ = week.next(now_) + 2 * WeeklyReset::kWeek;  // weeks without any load
    EXPECT_EQ(score("last_season_score"), 0) << "the week before the last one had no games";
}

TEST_P(LocalGameServiceTest, GameInfoHasTheRulesAndAWeekThatMovesForward) {
    Player me = login();
    Answer info = call(me, "{\"action\":\"LoadGameInfo\"}");
    ServiceSettings rules;
    EXPECT_EQ(info.number("max_heart"), rules.maxHeart);
    EXPECT_EQ(info.number("rechargeable_heart"), rules.rechargeableHeart);
    // Written as a number, unlike its neighbours, so a changed default interval shows up here
    // instead of passing unnoticed.
    EXPECT_EQ(info.number("heart_regen_interval"), 720);
    EXPECT_EQ(info.number("game_message_interval"), rules.gameMessageInterval);
    EXPECT_EQ(info.number("invitation_interval"), rules.invitationInterval);
    EXPECT_EQ(info.textOf("name"), "Zumblo");
    EXPECT_FALSE(info.textOf("min_version_for_android").empty());
    long long next = info.number("next_score_reset_timestamp");
    EXPECT_GT(next, kStart);
    EXPECT_EQ(next - info.number("last_score_reset_timestamp"), WeeklyReset::kWeek);
    EXPECT_EQ(info.textOf("next_score_reset_time"), "2023-11-20 00:00:00");  // the Monday after
    const rapidjson::Value* boards = JsonMembers::array(info.result(), "leaderboards");
    ASSERT_TRUE(boards && boards->Size() == 1);
    EXPECT_EQ(JsonMembers::text((*boards)[0], "key"), "DEFAULT");

    // At the reset second itself the next reset must already be a week later, or the game would be
    // told of a reset that is not in the future.
    now_ = next;
    EXPECT_EQ(call(me, "{\"action\":\"LoadGameInfo\"}").number("next_score_reset_timestamp"), next + WeeklyReset::kWeek);
}

TEST_P(LocalGameServiceTest, HeartsBetweenFriendsFollowTheMessageRules) {
    Player me = login("device-1");
    Player other = login("device-2");

    Answer sent = call(me, sendHeart(other.id));
    ASSERT_TRUE(sent.success) << sent.text;
    EXPECT_EQ(sent.tag, 3);
    EXPECT_EQ(JsonMembers::idText(sent.result(), "receiver_id"), std::to_string(other.id));
    EXPECT_EQ(sent.number("message_sent_at"), kStart);
    EXPECT_EQ(call(me, sendHeart(other.id)).status, S::kTooEarly);
    EXPECT_EQ(call(me, sendHeart(kFriendWhoBlocks)).status, S::kReceiverBlocksMessages);
    EXPECT_EQ(call(me, sendHeart(me.id)).status, S::kBadRequest);
    // The wait that was too early above has now run out, so the second heart to the same friend
    // goes through and becomes the latest one sent.
    advance(ServiceSettings{}.gameMessageInterval + 1);
    EXPECT_TRUE(call(me, sendHeart(other.id)).success);

    // The receiver finds both hearts (and the welcome heart); accepting one adds it.
    Answer box = call(other, kLoadMessages);
    const rapidjson::Value* messages = JsonMembers::array(box.result(), "messages");
    ASSERT_TRUE(messages);
    // Two hearts from the first player and the welcome heart make 3. The first entry must come
    // from the player, since the checks below read its sender.
    ASSERT_EQ(messages->Size(), 3u);
    EXPECT_EQ(JsonMembers::idText((*messages)[0], "sender_id"), std::to_string(me.id));
    EXPECT_EQ(JsonMembers::text((*messages)[0], "sender_nickname"), "tester");
    std::string id = JsonMembers::text((*messages)[0], "message_id");
    Answer accepted = call(other, "{\"action\":\"AcceptGameMessage\", \"message_id\":\"" + id + "\", \"tag\":0}");
    ASSERT_TRUE(accepted.success);
    EXPECT_EQ(accepted.textOf("message_id"), id);
    // Accepting a heart may pass the regenerating cap: 5 becomes 6 here, and accepting the
    // remaining two below gives 8.
    EXPECT_EQ(hearts(other), ServiceSettings{}.rechargeableHeart + 1);
    // An accepted message cannot be accepted again, otherwise one gift would yield hearts without
    // end.
    EXPECT_EQ(call(other, "{\"action\":\"AcceptGameMessage\", \"message_id\":\"" + id + "\", \"tag\":0}").status,
              S::kBadRequest);
    ASSERT_TRUE(call(other, "{\"action\": \"AcceptAllGameMessages\"}").success);
    EXPECT_EQ(hearts(other), ServiceSettings{}.rechargeableHeart + 3);
    EXPECT_EQ(call(other, kLoadUser).number("message_count"), 0);

    // The sender's friend list shows when the heart went out.
    Answer friends = call(me, "{\"action\": \"LoadGameFriends\"}");
    // Without this flag the test would pass even if the friend were missing from the list, because
    // the loop would check nothing.
    bool found = false;
    for (const auto& f : JsonMembers::array(friends.result(), "app_friends")->GetArray()) {
        if (JsonMembers::idText(f, "user_id") != std::to_string(other.id)) continue;
        found = true;
        // The clock has not moved since the second heart was sent, so now_ is that heart's time
        // and not the first one's.
        EXPECT_EQ(JsonMembers::int64OrText(f, "last_message_sent_at"), now_.load());
    }
    EXPECT_TRUE(found);
}

TEST_P(LocalGameServiceTest, InvitationsFollowTheirRules) {
    ServiceSettings settings;
    // Lowered to 2 so that a third friend reaches the monthly limit within a few requests. The
    // service has to be reopened for the setting to apply.
    settings.invitationsPerMonth = 2;
    open(settings);
    Player me = login();
    // The refusals here and the repeated invitation below must not use up the month's allowance.
    // With a limit of 2, both accepted invitations still fit, and the next friend is refused.
    EXPECT_EQ(call(me, invite(kTalkFriendUnsupported)).status, S::kUnsupportedDevice);
    EXPECT_EQ(call(me, invite(kTalkFriendWhoBlocks)).status, S::kReceiverBlocksInvitations);
    Answer first = call(me, invite(kTalkFriend));
    ASSERT_TRUE(first.success);
    EXPECT_EQ(first.number("message_sent_at"), kStart);
    EXPECT_EQ(call(me, invite(kTalkFriend)).status, S::kTooEarly);
    EXPECT_TRUE(call(me, invite(kTalkFriend + 1)).success);
    EXPECT_EQ(call(me, invite(kTalkFriend + 3)).status, S::kMonthlyLimit);
    EXPECT_EQ(call(me, invite(SimulatedFriends::kFirstPlayerId)).status, S::kBadRequest) << "players are not invited";

    Answer friends = call(me, "{\"action\": \"LoadGameFriends\"}");
    const rapidjson::Value* talk = JsonMembers::array(friends.result(), "friends");
    ASSERT_TRUE(talk);
    int unsupported = 0;
    for (const auto& f : talk->GetArray()) {
        if (JsonMembers::text(f, "supported_device") == "false") ++unsupported;
        if (JsonMembers::idText(f, "user_id") == std::to_string(kTalkFriend)) {
            // In this list the time is a JSON string, so it is compared as text.
            EXPECT_EQ(JsonMembers::text(f, "last_message_sent_at"), std::to_string(kStart));
        }
    }
    EXPECT_GT(unsupported, 0);
}

TEST_P(LocalGameServiceTest, SimulatedFriendsPlayAndSendHearts) {
    Player me = login();
    Answer friends = call(me, "{\"action\": \"LoadGameFriends\"}");
    const rapidjson::Value* players = JsonMembers::array(friends.result(), "app_friends");
    ASSERT_TRUE(players);
    EXPECT_GT(players->Size(), 5u);
    // Starts at the largest value so that the first friend always passes the descending check.
    long long previous = LLONG_MAX;
    int rank = 0;
    for (const auto& f : players->GetArray()) {
        EXPECT_EQ(JsonMembers::int32(f, "rank"), ++rank);
        EXPECT_LE(JsonMembers::int64(f, "season_score"), previous) << "ranked by season score";
        previous = JsonMembers::int64(f, "season_score");
        // The player appears in the ranking too, but the profile and picture checks below are
        // meant for the simulated friends.
        if (JsonMembers::idText(f, "user_id") == std::to_string(me.id)) continue;
        RefPtr<Dictionary> dressed = PublicDataString::parse(JsonMembers::text(f, "public_data"), 3);
        ASSERT_TRUE(dressed) << JsonMembers::text(f, "public_data");
        EXPECT_EQ(dressed->textForKey("version"), "1");
        // rfind with position 0 can match just at the start of the text, which makes this a prefix
        // check.
        EXPECT_EQ(JsonMembers::text(f, "profile_image_url").rfind("http://test/profile/friend_", 0), 0u);
    }

    auto seasonTotal = [&] {
        long long total = 0;
        // Rows with kind 1 are the simulated friends. The sum is read straight from the store, so
        // a request is sent between moving the clock and reading it again.
        for (const StoreRow& row : service_->store().query("SELECT season_score FROM accounts WHERE kind = 1"))
            total += row.integer(0);
        return total;
    };
    long long before = seasonTotal();
    advance(48 * 3600);
    auto answer = call(me, kLoadMessages);  // the messages point into it
    const rapidjson::Value* messages = JsonMembers::array(answer.result(), "messages");
    ASSERT_TRUE(messages);
    EXPECT_GT(messages->Size(), 1u) << "hearts from friends besides the welcome heart";
    EXPECT_GT(seasonTotal(), before) << "friends played";
}

TEST_P(LocalGameServiceTest, SandboxStoreKeepsOrders) {
    Player me = login();
    auto request = [&](int pack) {
        return call(me, "{\"action\":\"InAppPurchaseRequest\", \"index\":" + std::to_string(pack) + ", \"tag\":" +
                            std::to_string(pack) + "}");
    };
    auto finish = [&](int pack) {
        return call(me, "{\"action\":\"InAppPurchaseFinish\", \"index\":" + std::to_string(pack) + ", \"tag\":" +
                            std::to_string(pack) + "}");
    };
    // Sent with tag -1, so a pack number in the answer's tag must come from the stored order and
    // not from an echo.
    const std::string check = "{\"action\":\"InAppPurchaseCheckInventory\", \"tag\":-1}";
    ASSERT_TRUE(request(2).success);
    Answer pending = call(me, check);
    EXPECT_EQ(pending.status, S::kFinishPending);
    EXPECT_EQ(pending.tag, 2) << "the pending order's pack";
    ASSERT_TRUE(finish(2).success);
    EXPECT_TRUE(call(me, check).success);
    // The game may repeat a finish whose answer it never received, so the repeat has to succeed.
    EXPECT_TRUE(finish(2).success) << "finishing again is harmless";
    EXPECT_EQ(request(9).status, S::kBadRequest);

    // Reopens the service on the same data with each purchase request set to fail with -9. The
    // player's tokens stay valid across the reopening.
    open({}, *SandboxStore::Failure::parse("-9"));
    EXPECT_EQ(request(1).status, -9);
    EXPECT_TRUE(call(me, check).success) << "a refused request leaves no order";

    open({}, *SandboxStore::Failure::parse("unfinished"));
    // Unlike the plain refusal above, this failure leaves a paid order behind. The inventory check
    // reports it with its pack number until a finish settles it.
    EXPECT_EQ(request(3).status, S::kStoreProblem);
    Answer undelivered = call(me, check);
    EXPECT_EQ(undelivered.status, S::kPaidNotDelivered);
    EXPECT_EQ(undelivered.tag, 3);
    ASSERT_TRUE(finish(3).success);
    EXPECT_TRUE(call(me, check).success);
    Answer orders = call(me, "{\"action\":\"InAppPurchaseGetInventory\", \"tag\":0}");
    EXPECT_EQ(JsonMembers::array(orders.result(), "orders")->Size(), 0u);
}

TEST_F(LocalGameServiceSqliteTest, FailureSettingTexts) {
    struct Case {
        const char* text;
        bool valid;
        // For the invalid texts kind is a filler: the loop compares it only when parse returned a
        // value.
        SandboxStore::Failure::Kind kind;
    } cases[] = {{"", true, SandboxStore::Failure::Kind::None},        {"none", true, SandboxStore::Failure::Kind::None},
                 {"-110", true, SandboxStore::Failure::Kind::Status},  {"unfinished", true, SandboxStore::Failure::Kind::Unfinished},
                 {"7", false, {}},                                     {"-", false, {}},
                 {"-6x", false, {}},                                   {"Unfinished", false, {}}};
    for (const Case& c : cases) {
        auto failure = SandboxStore::Failure::parse(c.text);
        EXPECT_EQ(failure.has_value(), c.valid) << c.text;
        if (failure) {
            EXPECT_EQ(failure->kind, c.kind) << c.text;
        }
    }
}

TEST_P(LocalGameServiceTest, BadRequestsAreAnsweredOrDroppedNeverFatal) {
    Player me = login();
    LogCapture log;
    // Text that is not JSON, or that names no action, gets no answer at all, while an unknown
    // action gets kBadRequest with its tag.
    EXPECT_TRUE(raw("not json").empty());
    EXPECT_TRUE(raw("{\"tag\":1}").empty());
    Answer unknown = call(me, "{\"action\":\"Teleport\", \"tag\":5}");
    EXPECT_EQ(unknown.status, S::kBadRequest);
    EXPECT_EQ(unknown.tag, 5);
    EXPECT_EQ(call(me, "{\"action\":\"UseHeart\"}").status, S::kBadRequest);
    EXPECT_EQ(call(me, "{\"action\":\"UpdateHeart\", \"additionalHeart\":1, \"tag\":1}").status, S::kBadRequest);
    EXPECT_EQ(call(me, "{\"action\":\"BlockMessage\", \"block\":\"maybe\"}").status, S::kBadRequest);
    EXPECT_EQ(call(me, "{\"action\":\"UpdatePublicData\", \"additionalHeart\":0, \"currentHeart\":5, \"public_data\":\"" +
                           std::string(2000, 'x') + "\", \"tag\":1}")
                  .status,
              S::kBadRequest);

    // A store that fails mid-request answers -500, changes nothing and the service goes on.
    service_->store().execute("DROP TABLE messages");
    // The dropped table makes the store fail inside the request. UseHeart afterwards must still
    // work, which shows that the failed request did not leave the store stuck.
    EXPECT_EQ(call(me, kLoadMessages).status, S::kStoreFailure);
    EXPECT_TRUE(log.contains("failed in the store"));
    EXPECT_TRUE(call(me, "{\"action\":\"UseHeart\", \"useHeart\":1}").success);
}

TEST_P(LocalGameServiceTest, DataSurvivesARestart) {
    Player me = login();
    addGiftedHearts(me, 4);
    ASSERT_TRUE(call(me, "{\"action\":\"BlockMessage\", \"block\":\"true\"}").success);
    open();
    // 5 starting hearts and 4 gifted ones. The session also survives the reopening, since me still
    // uses its old tokens.
    EXPECT_EQ(hearts(me), 9);
    EXPECT_TRUE(JsonMembers::boolean(call(me, kLoadUser).result(), "message_blocked"));
    EXPECT_EQ(service_->store().queryInteger("SELECT COUNT(*) FROM accounts WHERE kind = 1", {}), 8)
        << "the simulated circle is seeded once";
}

TEST_F(LocalGameServiceSqliteTest, AFileMadeBeforeSchemaVersionsIsMovedToTheCurrentOneWithItsData) {
    Player me = login();
    addGiftedHearts(me, 4);
    // Taking away the version table and one index imitates a file from before versions were
    // recorded, while its player data stays real.
    service_->store().execute("DROP TABLE schema_version");
    service_->store().execute("DROP INDEX tokens_by_user");
    open();
    EXPECT_EQ(ServiceSchema::appliedVersion(service_->store()), ServiceSchema::kVersion);
    // Checks the index itself: a version number alone could be written without the missing parts
    // having been created. sqlite_master exists only in SQLite.
    EXPECT_EQ(service_->store().queryInteger("SELECT COUNT(*) FROM sqlite_master WHERE name = 'tokens_by_user'", {}), 1);
    EXPECT_EQ(hearts(me), 9) << "the player and the session are kept";
}

// Refused as it is, or (asked for a fresh world) kept aside for an empty one whose ids follow
// every id the kept file may hold.
TEST_F(LocalGameServiceSqliteTest, ADamagedDatabaseIsSetAsideNotEmptied) {
    long long newest = login().id;
    // Closes the database before its bytes are copied. When the last connection closes, SQLite
    // folds its write-ahead log into the main file, so that file alone then holds the data.
    service_.reset();
    std::string sound;
    {
        std::ifstream file(databasePath(), std::ios::binary);
        sound.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The second case keeps the first 4096 bytes and overwrites the rest, so the file must be long
    // enough to leave real content to damage.
    ASSERT_GT(sound.size(), 8192u);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not a database", "this is not a database, but it was someone's data" + std::string(5000, '#')},
        {"pages overwritten", sound.substr(0, 4096) + std::string(sound.size() - 4096, 'U')},
    };
    for (const Case& c : cases) {
        // Companion files left from the previous round could be applied to the new bytes, and the
        // test would no longer see the damage it wrote.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(databasePath() + suffix);
        {
            std::ofstream file(databasePath(), std::ios::binary | std::ios::trunc);
            file << c.bytes;
        }
        LogCapture log;
        bool damaged = false;
        EXPECT_FALSE(SqliteStore::open(databasePath(), SqliteStore::IfDamaged::Refuse, &damaged)) << c.what;
        EXPECT_TRUE(damaged) << c.what;
        EXPECT_TRUE(log.contains(databasePath())) << c.what << ": the file is named";
        std::ifstream untouched(databasePath(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(untouched), std::istreambuf_iterator<char>()), c.bytes)
            << c.what << ": refused, it is left as it was";

        std::unique_ptr<SqliteStore> store = SqliteStore::open(databasePath(), SqliteStore::IfDamaged::SetAside);
        ASSERT_TRUE(store) << c.what;
        ASSERT_FALSE(store->setAsidePath().empty()) << c.what;
        // Copied now because the store is moved into the service below, while the path is still
        // needed after that.
        std::string keptAside = store->setAsidePath();
        EXPECT_TRUE(log.contains("is damaged")) << c.what;
        std::ifstream kept(store->setAsidePath(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, c.bytes) << c.what << ": kept as it was";
        service_ = LocalGameService::create(std::move(store), {}, {}, clock());
        ASSERT_TRUE(service_) << c.what;
        // Must come before the next login: an empty database would otherwise start numbering
        // afresh and could hand out an id that belongs to a player in the kept file.
        service_->continueIdsAfter(keptAside);
        EXPECT_GT(login().id, newest) << c.what << ": a new database works and gives no id of the kept file again";
        service_.reset();
    }
    open();
}

TEST_F(LocalGameServiceSqliteTest, TwoInstancesOnOneDatabaseDoNotCorruptIt) {
    constexpr int kRounds = 40;
    // A player per instance, each with the hearts of its games (a result closes a game its start
    // opened, so one account's games cannot interleave across instances).
    Player players[3] = {login("device-1"), login("device-2"), login("device-3")};
    // A new account has 5 hearts, so 35 gifted ones bring it to 40, one for each round. No round
    // then depends on regeneration.
    for (Player& player : players) addGiftedHearts(player, kRounds - ServiceSettings{}.rechargeableHeart);
    // Every round adds one experience point; a lost or torn write shows in the sum.
    auto play = [&](LocalGameService& service, Player& player) {
        int answered = 0;
        for (int i = 0; i < kRounds; ++i) {
            // Sends to the service passed in, because the three players must go through three
            // separate instances.
            auto send = [&](const std::string& text) { return parse(service.handle({text, player.tokens, player.device, "", ""})); };
            if (!send("{\"action\":\"UseHeart\", \"useHeart\":1}").success) continue;
            advance(kGameSeconds);
            // Adds 1 for a successful answer. A round whose UseHeart was refused is skipped, so
            // any failure makes the total fall short of kRounds.
            answered += send("{\"action\":\"UpdateResult\", \"leaderboardKey\":\"DEFAULT\", \"score\":" + std::to_string(i) +
                             ", \"exp\":1, \"public_data\":\"\", \"private_data\":{}}")
                            .success;
        }
        return answered;
    };
    // A second game instance: another process with its own connection to the same file.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens its own connection, because SQLite does not allow one opened before a
        // fork to be used in the child.
        auto second = LocalGameService::create(SqliteStore::open(databasePath()), {}, {}, clock());
        // _exit ends the child without running destructors or the rest of the test program, which
        // would otherwise touch the inherited connection and report results twice. The exit code
        // carries the outcome to the parent.
        _exit(second && play(*second, players[1]) == kRounds ? 0 : 1);
    }
    // And a third instance inside this process, on a thread.
    auto third = LocalGameService::create(SqliteStore::open(databasePath()), {}, {}, clock());
    ASSERT_TRUE(third);
    int thirdAnswered = 0;
    std::thread other([&] { thirdAnswered = play(*third, players[2]); });
    EXPECT_EQ(play(*service_, players[0]), kRounds);
    // thirdAnswered is written by the thread and may be read only after this join.
    other.join();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every request of the other process was answered";
    EXPECT_EQ(thirdAnswered, kRounds);
    // 40 rounds of one point must add up to 40 for each player, read here through the first
    // instance whichever instance wrote them.
    for (Player& player : players) EXPECT_EQ(call(player, kLoadUser).number("exp"), kRounds) << player.device;
    EXPECT_EQ(service_->store().query("PRAGMA integrity_check").front().text(0), "ok");
}

// Friends see the name a player last logged in with; a login that names nobody keeps it.
TEST_P(LocalGameServiceTest, APlayerIsCalledByTheNicknameOfTheLastLogin) {
    // Calls handle directly because the nickname is part of the request beside its text. The fixed
    // device makes each login open the same account, and the name is read back from the user
    // record, not from the login answer.
    auto loginAs = [&](const std::string& nickname) {
        Answer answer = parse(service_->handle({"{\"action\": \"Login\"}", {}, "device-9", nickname, "http://test/"}));
        EXPECT_TRUE(answer.success) << answer.text;
        Player player;
        player.device = "device-9";
        if (answer.token) player.tokens = *answer.token;
        return call(player, "{\"action\": \"LoadGameUserInfo\", \"tag\":-1}").textOf("nickname");
    };
    EXPECT_EQ(loginAs("민지"), "민지");
    EXPECT_EQ(loginAs("jiwoo"), "jiwoo") << "renamed at login";
    // An empty nickname must not erase the stored one.
    EXPECT_EQ(loginAs(""), "jiwoo");
}
