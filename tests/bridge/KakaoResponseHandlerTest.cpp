/*
 * Drives the bridge without a service: a test sends a request with callbacks that note their
 * calls, feeds in a success or error answer as JSON, and checks the records, the calls and the
 * requests that followed. An answer finds its caller by action name, and the tag handed to the
 * callback is the answer's own. One table of actions serves both the success and the error sweep.
 * The other tests cover the reload and resend after a heart mismatch, token storage, logging,
 * clearing, and answers that must have no effect. The records are singletons, so tests that loop
 * over cases reset the bridge before each one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge/BridgeFixture.h"
#include "engine/platform/Log.h"
#include "profile/ProfileDefaults.h"

#include <rapidjson/document.h>

namespace {

// What the callbacks saw, in order, as short texts ("ok", "ok 5", "auth 1", "err -20 msg 5").
class KakaoResponseHandlerTest : public BridgeFixture {
public:
    using BridgeFixture::bridge;

    // These callbacks capture the fixture, so the bridge must not call them once the test has
    // ended.
    KakaoCallback ok() {
        return [this] { calls.push_back("ok"); };
    }
    KakaoErrorCallback err() {
        return [this](const std::string& s, const std::string& m) { calls.push_back("err " + s + " " + m); };
    }
    // The tag follows a space in the noted text. The error sweep relies on that to tell tagged
    // requests from plain ones.
    KakaoTaggedCallback tok() {
        return [this](int tag) { calls.push_back("ok " + std::to_string(tag)); };
    }
    KakaoTaggedErrorCallback terr() {
        return [this](const std::string& s, const std::string& m, int tag) {
            calls.push_back("err " + s + " " + m + " " + std::to_string(tag));
        };
    }
    // Only the success side has its own type here; an auth request takes the plain error callback.
    KakaoAuthCallback aok() {
        return [this](bool authorized) { calls.push_back(std::string("auth ") + (authorized ? "1" : "0")); };
    }

    // Shared by all the callbacks above, so the order of calls across requests shows. Tests that
    // loop clear it for each case.
    std::vector<std::string> calls;
};

// One action: how to request it, a success answer, the call that answer must cause, and a check of
// the records it must have changed.
struct DispatchCase {
    const char* action;
    // Takes the fixture as an argument because the table is static and outlives the fixture of a
    // single test.
    std::function<void(KakaoResponseHandlerTest&)> send;
    const char* answer;
    // Also tells the error sweep which form of error callback the action has.
    const char* expectedCall;
    std::function<void()> check;
};

using T = KakaoResponseHandlerTest;
GameUserInfo& user() { return GameUserInfo::getInstance(); }

// The user id is 2^53 + 1, which a double cannot hold, so reading it back digit for digit shows
// that it never passed through one. The private data is JSON inside a JSON string, hence the
// second level of escaping. The server time is 100 s ahead of the fixture's device time.
const char* kUserRecord = R"({"action":"LoadGameUserInfo","tag":4,"result":{"user_id":9007199254740993,
    "nickname":"Mina","profile_image_url":"http://p/1","message_blocked":true,"exp":900,"heart":4,
    "message_count":2,"heart_regen_starts_at":1699999000,"private_data":"{\"V\":\"1\",\"gold\":\"77\"}",
    "public_data":"AD|1|2|0|3|0|0|0|4|hello|","server_time":1700000100,
    "scores":[{"leaderboard_key":"DEFAULT","season_score":50,"last_season_score":40,"best_score":60}]}})";

const std::vector<DispatchCase>& dispatchCases() {
    // Static because a reference to it is returned; it is built on the first call and then shared
    // by both sweeps.
    static const std::vector<DispatchCase> cases = {
        {"Init", [](T& t) { t.bridge().init(t.ok(), t.err()); }, R"({"action":"Init"})", "ok", [] {}},
        {"Authorized", [](T& t) { t.bridge().auth(t.aok(), t.err()); },
         R"({"action":"Authorized","result":{"authorized":"true"}})", "auth 1", [] {}},
        {"Login", [](T& t) { t.bridge().login(t.ok(), t.err()); }, R"({"action":"Login"})", "ok", [] {}},
        {"Logout",
         [](T& t) {
             // Both values are set before the request so that the check can see the Logout answer
             // clear them.
             user().nickname = "Mina";
             GameInfo::getInstance().name = "zumblo";
             t.bridge().logout(t.ok(), t.err());
         },
         R"({"action":"Logout"})", "ok",
         [] {
             EXPECT_EQ(user().nickname, "");
             EXPECT_EQ(GameInfo::getInstance().name, "");
         }},
        {"LocalUser", [](T& t) { t.bridge().localUser(t.ok(), t.err()); },
         R"({"action":"LocalUser","result":{"user_id":12,"nickname":"Mina","hashed_talk_user_id":"h",
             "country_iso":"KR","message_blocked":false,"verified":true}})",
         "ok",
         [] {
             auto& local = KakaoLocalUser::getInstance();
             // The answer sends the id as the number 12, and the record keeps it as text.
             EXPECT_EQ(local.userId, "12");
             EXPECT_EQ(local.countryIso, "KR");
             EXPECT_TRUE(local.verified);
         }},
        {"Unregister",
         [](T& t) {
             // A count other than 0, so that the 0 checked afterwards comes from the Unregister
             // answer.
             user().heart = 3;
             t.bridge().unregister(t.ok(), t.err());
         },
         R"({"action":"Unregister"})", "ok", [] { EXPECT_EQ(user().heart, 0); }},
        {"Friends", [](T& t) { t.bridge().friends(t.ok(), t.err()); },
         R"({"action":"Friends","result":{"app_friends_info":[{"user_id":5,"nickname":"A","supported_device":true}],
             "friends_info":[{"user_id":6,"nickname":"B"},{"user_id":7}]}})",
         "ok",
         [] {
             auto& friends = KakaoFriends::getInstance();
             ASSERT_EQ(friends.appFriends->count(), 1u);
             // Friends are looked up by their id as text, although the answer gives a number.
             EXPECT_TRUE(refCast<KakaoFriends::Friend>(friends.appFriends->objectForKey("5"))->supportedDevice);
             // Only the two entries of friends_info count here; the friend who has the app stays
             // in the other dictionary. The entry with just an id is kept as well.
             EXPECT_EQ(friends.friends->count(), 2u);
         }},
        {"SendMessage", [](T& t) { t.bridge().sendMessage(t.ok(), t.err(), "m", "1", "u"); },
         R"({"action":"SendMessage"})", "ok", [] {}},
        {"SendImageMessage", [](T& t) { t.bridge().sendImageMessage(t.ok(), t.err(), "t", "1", "i", "u", "{}"); },
         R"({"action":"SendImageMessage"})", "ok", [] {}},
        {"SendInviteImageMessage", [](T& t) { t.bridge().sendInviteImageMessage(t.ok(), t.err(), "t", "1", "u", "{}"); },
         R"({"action":"SendInviteImageMessage"})", "ok", [] {}},
        {"PostToKakaoStory", [](T& t) { t.bridge().postToKakaoStory(t.ok(), t.err(), "m", "i", "u"); },
         R"({"action":"PostToKakaoStory"})", "ok", [] {}},
        {"LoadGameInfo", [](T& t) { t.bridge().loadGameInfo(t.ok(), t.err()); },
         R"({"action":"LoadGameInfo","result":{"name":"zumblo","max_heart":99,"rechargeable_heart":5,
             "invitation_interval":2592000,"next_score_reset_timestamp":1700600000,
             "leaderboards":[{"key":"DEFAULT"}]}})",
         "ok",
         [] {
             auto& info = GameInfo::getInstance();
             EXPECT_EQ(info.name, "zumblo");
             EXPECT_EQ(info.maxHeart, 99);
             EXPECT_EQ(info.invitationInterval, 2592000);
             // Loading the game info also creates a board for each listed key, so the board can be
             // found before its scores are loaded.
             EXPECT_NE(KakaoLeaderBoards::getInstance().findLeaderBoard("DEFAULT"), nullptr);
         }},
        {"LoadGameUserInfo", [](T& t) { t.bridge().loadGameUserInfo(t.tok(), t.terr(), 4); }, kUserRecord, "ok 4",
         [] {
             EXPECT_EQ(user().userId, "9007199254740993");
             EXPECT_EQ(user().heart, 4);
             EXPECT_TRUE(user().messageBlocked);
             EXPECT_EQ(user().privateDic->textForKey("gold"), "77");
             EXPECT_EQ(user().publicDic->textForKey("st_msg"), "hello");
             // The season score comes from the entry of the DEFAULT board in the scores list.
             EXPECT_EQ(user().getSeasonScore(), 50);
             // 1700000100 - 1700000000 = 100.
             EXPECT_EQ(user().timeOffset, 100);
         }},
        {"UpdateUser", [](T& t) { t.bridge().updateUser(t.tok(), t.terr(), 1, "AD|", "{}", 2); },
         R"({"action":"UpdateUser","tag":2})", "ok 2", [] {}},
        {"UpdatePrivateData", [](T& t) { t.bridge().updatePrivateData(t.tok(), t.terr(), "{}", 3); },
         R"({"action":"UpdatePrivateData","tag":3})", "ok 3", [] {}},
        {"UpdatePublicData", [](T& t) { t.bridge().updatePublicData(t.tok(), t.terr(), "AD|", 5); },
         R"({"action":"UpdatePublicData","tag":5})", "ok 5", [] {}},
        {"UpdateHeart", [](T& t) { t.bridge().updateHeart(t.tok(), t.terr(), 1, 6); },
         R"({"action":"UpdateHeart","tag":6})", "ok 6", [] {}},
        {"LoadHeartInfo", [](T& t) { t.bridge().loadHeartInfo(t.tok(), t.terr(), 7); },
         R"({"action":"LoadHeartInfo","tag":7,"result":{"heart":12}})", "ok 7", [] { EXPECT_EQ(user().heart, 12); }},
        {"UseHeart", [](T& t) { t.bridge().useHeart(t.ok(), t.err(), 1); }, R"({"action":"UseHeart"})", "ok",
         [] { EXPECT_EQ(user().heart, -1); }},
        {"UpdateResult", [](T& t) { t.bridge().updateResult(t.ok(), t.err(), "DEFAULT", 1, 2, "AD|", "{}"); },
         R"({"action":"UpdateResult"})", "ok", [] {}},
        {"UpdateMultipleResults", [](T& t) { t.bridge().updateMultipleResults(t.ok(), t.err(), {}, 2, "AD|", "{}"); },
         R"({"action":"UpdateMultipleResults"})", "ok", [] {}},
        {"LoadLeaderboard", [](T& t) { t.bridge().loadLeaderBoard(t.ok(), t.err(), "DEFAULT"); },
         R"({"action":"LoadLeaderboard","result":{"friends_count":2,"leaderboardKey":"DEFAULT",
             "app_friends":[{"user_id":5,"best_score":9,"season_score":8,"last_season_score":7}]}})",
         "ok",
         [] {
             auto& boards = KakaoLeaderBoards::getInstance();
             EXPECT_EQ(boards.friendsCount, 2);
             // This answer names its board with leaderboardKey, whereas the scores in the user
             // record use leaderboard_key. The id 5 is looked up as text again.
             auto* score = boards.findLeaderBoard("DEFAULT")->scoreForUser("5");
             ASSERT_NE(score, nullptr);
             EXPECT_EQ(score->lastSeasonScore, 7);
         }},
        {"LoadGameFriends", [](T& t) { t.bridge().loadGameFriends(t.ok(), t.err()); },
         R"({"action":"LoadGameFriends","result":{"app_friends":[{"user_id":5,"season_score":3}],
             "friends":[{"user_id":6}]}})",
         "ok", [] { EXPECT_TRUE(GameFriends::getInstance().hasGameFriends()); }},
        {"SendGameMessage",
         [](T& t) { t.bridge().sendGameMessage(t.tok(), t.terr(), "6", "talk", "game", 1, "u", "d", 8); },
         R"({"action":"SendGameMessage","tag":8,"result":{"receiver_id":"6","message_sent_at":1700000050}})", "ok 8",
         [] {}},
        {"SendInviteGameMessage", [](T& t) { t.bridge().sendInviteGameMessage(t.tok(), t.terr(), "6", "talk", "u", 9); },
         R"({"action":"SendInviteGameMessage","tag":9,"result":{"receiver_id":"6","message_sent_at":1}})", "ok 9",
         [] {}},
        {"LoadGameMessages", [](T& t) { t.bridge().loadGameMessages(t.ok(), t.err()); },
         R"({"action":"LoadGameMessages","result":{"messages":[{"message_id":"a","sender_id":5,"sent_at":3},
             {"message_id":"b","sender_id":6}]}})",
         "ok", [] { EXPECT_EQ(KakaoGameMessages::getInstance().messages->count(), 2u); }},
        {"AcceptGameMessage",
         [](T& t) {
             // Two messages are put in the list first, so the check can see that accepting "a"
             // removes that one and leaves "b".
             rapidjson::Document d;
             d.Parse(R"({"messages":[{"message_id":"a"},{"message_id":"b"}]})");
             KakaoGameMessages::getInstance().setGameMessagesFromJSON(d);
             t.bridge().acceptGameMessage(t.tok(), t.terr(), "a", 10);
         },
         R"({"action":"AcceptGameMessage","tag":10,"result":{"message_id":"a"}})", "ok 10",
         [] {
             auto& messages = *KakaoGameMessages::getInstance().messages;
             ASSERT_EQ(messages.count(), 1u);
             EXPECT_EQ(refCast<KakaoGameMessages::GameMessage>(messages.objectAtIndex(0))->messageId, "b");
         }},
        {"AcceptAllGameMessages", [](T& t) { t.bridge().acceptAllGameMessages(t.ok(), t.err()); },
         R"({"action":"AcceptAllGameMessages"})", "ok", [] {}},
        {"BlockMessage", [](T& t) { t.bridge().blockGameMessage(t.ok(), t.err(), false); },
         R"({"action":"BlockMessage"})", "ok", [] { EXPECT_TRUE(user().messageBlocked); }},
        {"DeleteUser", [](T& t) { t.bridge().deleteUserInfo(t.ok(), t.err()); }, R"({"action":"DeleteUser"})", "ok",
         [] {}},
        {"InAppPurchaseCheckInventory", [](T& t) { t.bridge().inAppPurchaseCheckInventory(t.tok(), t.terr(), 11); },
         R"({"action":"InAppPurchaseCheckInventory","tag":11})", "ok 11", [] {}},
        {"InAppPurchaseGetInventory", [](T& t) { t.bridge().inAppPurchaseGetInventory(t.tok(), t.terr(), 12); },
         R"({"action":"InAppPurchaseGetInventory","tag":12})", "ok 12", [] {}},
        {"InAppPurchaseRequest", [](T& t) { t.bridge().inAppPurchaseRequest(t.tok(), t.terr(), 1, 13); },
         R"({"action":"InAppPurchaseRequest","tag":13})", "ok 13", [] {}},
        {"InAppPurchaseFinish", [](T& t) { t.bridge().inAppPurchaseFinish(t.tok(), t.terr(), 1, 14); },
         R"({"action":"InAppPurchaseFinish","tag":14})", "ok 14", [] {}},
        {"WebView", [](T& t) { t.bridge().webView(t.tok(), t.terr(), "\"http://w\"", 15); },
         R"({"action":"WebView","tag":15})", "ok 15", [] {}},
    };
    return cases;
}

// Builds the answer by joining text without escaping, so the action must be a plain word. With
// ("UseHeart", -1, 0) it gives {"action":"UseHeart","tag":0,"error":{"status":-1,"message":"no"}}.
std::string errorAnswer(const std::string& action, int status, int tag) {
    return R"({"action":")" + action + R"(","tag":)" + std::to_string(tag) + R"(,"error":{"status":)" +
           std::to_string(status) + R"(,"message":"no"}})";
}

} // namespace

TEST_F(KakaoResponseHandlerTest, EverySuccessAnswerFillsItsRecordAndCallsItsCallback) {
    for (const auto& c : dispatchCases()) {
        SCOPED_TRACE(c.action);
        // The rows count on a fresh start: UseHeart expects -1, which is 0 - 1, although the row
        // before it left 12 hearts.
        resetBridge();
        calls.clear();
        c.send(*this);
        answer(c.answer);
        // Comparing the whole list also rules out a second call and a call to the error callback.
        EXPECT_EQ(calls, std::vector<std::string>{c.expectedCall});
        c.check();
    }
}

TEST_F(KakaoResponseHandlerTest, EveryErrorAnswerReachesTheCallersErrorCallback) {
    for (const auto& c : dispatchCases()) {
        SCOPED_TRACE(c.action);
        resetBridge();
        calls.clear();
        c.send(*this);
        // Status -20 does not start the heart recovery, so the error goes straight out. Tag 21 is
        // used by no row's request, so seeing it in the call shows that it was taken from the
        // answer.
        answerError(errorAnswer(c.action, -20, 21));
        // "ok 5" has a space and is tagged, "ok" is not. "auth 1" has a space too, but its error
        // callback takes no tag, so it is ruled out by its prefix.
        bool tagged = std::string(c.expectedCall).find(' ') != std::string::npos &&
                      std::string(c.expectedCall).rfind("auth", 0) != 0;
        EXPECT_EQ(calls, std::vector<std::string>{tagged ? "err -20 no 21" : "err -20 no"});
    }
}

TEST_F(KakaoResponseHandlerTest, HeartMismatchReloadsHeartsAndResendsWithTheFreshCount) {
    // The request carries this count as currentHeart, and that is the value the service then
    // refuses.
    user().heart = 3;
    bridge().updateHeart(tok(), terr(), 5, 42);
    EXPECT_EQ(lastRequest(), R"({"action":"UpdateHeart", "additionalHeart":5, "currentHeart":3, "tag":42})");

    // Status -18 makes the handler ask for the hearts under the same tag. The caller hears nothing
    // yet, because the request may still succeed.
    answerError(errorAnswer("UpdateHeart", -18, 42));
    EXPECT_EQ(lastRequest(), R"({"action": "LoadHeartInfo", "tag":42})");
    EXPECT_TRUE(calls.empty());

    // The answer stores 9 and sends the refused request again: additionalHeart stays 5, only
    // currentHeart goes from 3 to 9.
    answer(R"({"action":"LoadHeartInfo","tag":42,"result":{"heart":9}})");
    EXPECT_EQ(lastRequest(), R"({"action":"UpdateHeart", "additionalHeart":5, "currentHeart":9, "tag":42})");

    answer(R"({"action":"UpdateHeart","tag":42})");
    // The caller sees a single success, with no trace of the refusal or the reload in between.
    EXPECT_EQ(calls, std::vector<std::string>{"ok 42"});
}

TEST_F(KakaoResponseHandlerTest, EachHeartCarryingRequestIsResentWithItsOwnSavedArguments) {
    struct Case {
        const char* action;
        std::function<void(KakaoResponseHandlerTest&)> send;
        const char* resent;
    };
    // The resent text must match in full. Private data goes in as a nested object and public data
    // as a quoted string. The two uploads that take no hearts send an additionalHeart of 0 but
    // still carry currentHeart, so they can be refused for a mismatch too.
    const Case cases[] = {
        {"UpdateUser", [](T& t) { t.bridge().updateUser(t.tok(), t.terr(), 3, "AD|u|", R"({"V":"1"})", 3); },
         R"({"action":"UpdateUser", "additionalHeart":3, "currentHeart":8, "public_data":"AD|u|", "private_data":{"V":"1"}, "tag":3})"},
        {"UpdatePrivateData", [](T& t) { t.bridge().updatePrivateData(t.tok(), t.terr(), R"({"gold":"1"})", 3); },
         R"({"action":"UpdatePrivateData", "additionalHeart":0, "currentHeart":8, "private_data":{"gold":"1"}, "tag":3})"},
        {"UpdatePublicData", [](T& t) { t.bridge().updatePublicData(t.tok(), t.terr(), "AD|p|", 3); },
         R"({"action":"UpdatePublicData", "additionalHeart":0, "currentHeart":8, "public_data":"AD|p|", "tag":3})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        resetBridge();
        calls.clear();
        c.send(*this);
        answerError(errorAnswer(c.action, -18, 3));
        // The count was 0 after the reset, so the 8 in the resent request can only come from this
        // answer.
        answer(R"({"action":"LoadHeartInfo","tag":3,"result":{"heart":8}})");
        EXPECT_EQ(lastRequest(), c.resent);
        // Answers the resent request, which must still reach the callback given with the first
        // one.
        answer(std::string(R"({"action":")") + c.action + R"(","tag":3})");
        EXPECT_EQ(calls, std::vector<std::string>{"ok 3"});
    }
}

TEST_F(KakaoResponseHandlerTest, AFailedHeartReloadReportsToTheRefusedRequestsCaller) {
    bridge().updateHeart(tok(), terr(), 5, 42);
    answerError(errorAnswer("UpdateHeart", -18, 42));
    // The reload was the handler's own request, so its failure has to end the one it was meant to
    // rescue. The caller gets the reload's status and message, -500 and "down", not the earlier
    // -18.
    answerError(R"({"action":"LoadHeartInfo","tag":42,"error":{"status":-500,"message":"down"}})");
    EXPECT_EQ(calls, std::vector<std::string>{"err -500 down 42"});
}

TEST_F(KakaoResponseHandlerTest, OtherStatusesGoStraightToTheCaller) {
    bridge().updateUser(tok(), terr(), 1, "AD|", "{}", 7);
    // Drops the upload itself, so the empty list below means that neither a reload nor a resend
    // followed.
    host().clearRequests();
    answerError(errorAnswer("UpdateUser", -20, 7));
    EXPECT_EQ(calls, std::vector<std::string>{"err -20 no 7"});
    EXPECT_TRUE(host().requests().empty());
}

// A refused upload's answer carries the profile the service keeps: the game goes back to it
// (a new profile's when it keeps none) before the caller hears of the refusal.
TEST_F(KakaoResponseHandlerTest, ARefusedUploadPutsBackTheProfileTheServiceKeeps) {
    // One upload uses tagged callbacks and one plain ones. The second answer has an empty
    // private_data, so its expected gold is read from the default profile instead of being written
    // out here.
    const struct {
        const char* what;
        std::function<void(KakaoResponseHandlerTest&)> send;
        const char* answer;
        int goldAfter;
    } cases[] = {
        {"UpdatePrivateData", [](T& t) { t.bridge().updatePrivateData(t.tok(), t.terr(), R"({"V":"1","gold":"999"})", 3); },
         R"({"action":"UpdatePrivateData","tag":3,"error":{"status":-403,"message":"the upload holds gold nobody paid for","private_data":"{\"V\":\"1\",\"gold\":\"77\"}"}})",
         77},
        {"UpdateResult", [](T& t) { t.bridge().updateResult(t.ok(), t.err(), "DEFAULT", 10, 1, "AD|", R"({"V":"1","gold":"999"})"); },
         R"({"action":"UpdateResult","error":{"status":-403,"message":"the upload holds gold nobody paid for","private_data":""}})",
         static_cast<int>(ProfileDefaults::privateDic()->longForKey("gold"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetBridge();
        calls.clear();
        // Gives the game the same 999 gold that the upload claims, so the amount checked
        // afterwards has to come from the refusal.
        user().setKeptPrivateData(R"({"V":"1","gold":"999"})");
        c.send(*this);
        answerError(c.answer);
        EXPECT_EQ(user().privateDic->intForKey("gold"), c.goldAfter);
        ASSERT_EQ(calls.size(), 1u);
        // Only the start is compared, because the message is long and the tagged form adds its tag
        // at the end.
        EXPECT_EQ(calls[0].rfind("err -403", 0), 0u) << calls[0];
    }
}

TEST_F(KakaoResponseHandlerTest, HeartRecoveryGivesUpAfterItsBoundAndReportsTheLastError) {
    bridge().updateHeart(tok(), terr(), 1, 5);
    int reloads = 0;
    // Runs one round more than the bound. With a bound of 2, rounds 0 and 1 would each reload, and
    // the refusal in round 2 would send nothing and end the loop.
    for (int round = 0; round <= KakaoResponseHandler::kMaxHeartRecoveries; ++round) {
        // Leaves only what this refusal sends. An empty list then means that the handler has given
        // up.
        host().clearRequests();
        answerError(errorAnswer("UpdateHeart", -18, 5));
        if (host().requests().empty()) break;
        ++reloads;
        // This answer makes the handler resend the update, and the next round refuses it again.
        answer(R"({"action":"LoadHeartInfo","tag":5,"result":{"heart":2}})");
    }
    EXPECT_EQ(reloads, KakaoResponseHandler::kMaxHeartRecoveries);
    EXPECT_EQ(calls, std::vector<std::string>{"err -18 no 5"});

    // A new request from the caller starts a new count.
    calls.clear();
    // The count belongs to one request of the caller, not to the action. If it carried over, this
    // first refusal would be reported at once instead of starting a reload.
    bridge().updateHeart(tok(), terr(), 1, 6);
    host().clearRequests();
    answerError(errorAnswer("UpdateHeart", -18, 6));
    EXPECT_EQ(host().requests(), std::vector<std::string>{R"({"action": "LoadHeartInfo", "tag":6})"});
    EXPECT_TRUE(calls.empty());
}

TEST_F(KakaoResponseHandlerTest, OnlyTheLatestCallerOfAnActionIsCalled) {
    std::vector<std::string> first;
    // The callbacks are held per action, not per tag, so the second request replaces these. The
    // answer tagged 1 therefore goes to the second caller, and so does the one tagged 2: an answer
    // does not use the callbacks up.
    bridge().loadGameUserInfo([&](int tag) { first.push_back(std::to_string(tag)); }, {}, 1);
    bridge().loadGameUserInfo(tok(), terr(), 2);
    answer(std::string(R"({"action":"LoadGameUserInfo","tag":1,"result":{}})"));
    answer(std::string(R"({"action":"LoadGameUserInfo","tag":2,"result":{}})"));
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"ok 1", "ok 2"}));
}

TEST_F(KakaoResponseHandlerTest, DeleteUserAnswerAfterUnregisterGoesToTheDeleteUserSlots) {
    // Notes its own word, since ok() would look the same for both requests. The Unregister answer
    // clears the user's data but must leave the callbacks waiting for DeleteUser.
    bridge().deleteUserInfo([&] { calls.push_back("delete"); }, {});
    bridge().unregister(ok(), err());
    answer(R"({"action":"Unregister"})");
    answer(R"({"action":"DeleteUser"})");
    EXPECT_EQ(calls, (std::vector<std::string>{"ok", "delete"}));
}

TEST_F(KakaoResponseHandlerTest, TokensAreStoredOrClearedTogetherAndNeverLogged) {
    // Registers for Token answers. One registration serves both answers below.
    bridge().tokenListener(ok(), err());
    LogCapture log;
    answer(R"({"action":"Token","result":{"access_token":"SECRET-A","refresh_token":"SECRET-R"}})");
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("access_token"), "SECRET-A");
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("refresh_token"), "SECRET-R");
    // Drops the values held in memory, so the next read shows what was written out.
    UserDefault::getInstance().reset();
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("access_token"), "SECRET-A") << "flushed to the file";

    // One empty token clears both, so an access token is not kept without its refresh token. The
    // listener is still told of a success.
    answer(R"({"action":"Token","result":{"access_token":"SECRET-B","refresh_token":""}})");
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("access_token"), "");
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("refresh_token"), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"ok", "ok"}));
    // Both answers contain the word SECRET in their tokens, so this search would find either of
    // them in a logged line.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

TEST_F(KakaoResponseHandlerTest, AnswerTextsAndThePlayersPrivateDataAreLoggedOnlyAtTheDebugLevel) {
    const std::string text = R"({"action":"LoadGameUserInfo","tag":1,"result":{"user_id":"7","exp":"0",)"
                             R"("private_data":"{\"V\":\"1\",\"gold\":\"987654\"}","public_data":""}})";
    for (LogLevel level : {LogLevel::Info, LogLevel::Debug}) {
        bridge().loadGameUserInfo(tok(), terr(), 1);
        // Starts after the request is sent, so only lines logged while the answer is handled are
        // captured.
        LogCapture log(level);
        answer(text);
        const bool debug = level == LogLevel::Debug;
        EXPECT_EQ(log.contains("987654"), debug) << "the private data";
        EXPECT_EQ(log.contains("onSuccessComplete"), debug);
        EXPECT_EQ(log.contains("sendMessageBridge"), debug);
        // The level changes only what is logged; the profile is taken either way.
        EXPECT_EQ(GameUserInfo::getInstance().privateDic->textForKey("gold"), "987654");
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"ok 1", "ok 1"}));
}

TEST_F(KakaoResponseHandlerTest, AuthorizedIsTrueOnlyForTheTextTrue) {
    bridge().auth(aok(), err());
    // The value must be the text "true": the boolean true counts as not authorized. A result
    // without the member still calls back with 0, unlike an answer that has no result at all,
    // which calls nothing.
    answer(R"({"action":"Authorized","result":{"authorized":"false"}})");
    answer(R"({"action":"Authorized","result":{}})");
    answer(R"({"action":"Authorized","result":{"authorized":true}})");
    answer(R"({"action":"Authorized","result":{"authorized":"true"}})");
    EXPECT_EQ(calls, (std::vector<std::string>{"auth 0", "auth 0", "auth 0", "auth 1"}));
}

TEST_F(KakaoResponseHandlerTest, ClearEmptiesTheRecordsButKeepsTheProfileAndActionEvents) {
    bridge().loadGameUserInfo(tok(), terr(), 1);
    answer(kUserRecord);
    // The same one-entry array is set as action events and as event messages. After the clear the
    // first still has its entry and the second is empty.
    auto events = Array::create();
    events->addObject(Dictionary::create());
    KakaoGameMessages::getInstance().setActionEvent(events);
    KakaoGameMessages::getInstance().setEventMessage(events);
    KakaoLocalUser::getInstance().nickname = "x";
    KakaoLeaderBoards::getInstance().leaderBoardForKey("DEFAULT");
    KakaoLeaderBoards::getInstance().friendsCount = 3;

    KakaoResponseHandler::getInstance().kakaoClear();
    EXPECT_EQ(user().userId, "");
    EXPECT_EQ(user().heart, 0);
    EXPECT_EQ(user().scores->count(), 0u);
    EXPECT_EQ(user().serverTime, 0);
    // The clear empties the fields of the record, but both profile dictionaries stay usable.
    EXPECT_NE(user().privateDic, nullptr);
    EXPECT_NE(user().publicDic, nullptr);
    // The offset stays although the server time goes back to 0, so the adjusted time keeps
    // following the service clock. 100 comes from the record loaded above.
    EXPECT_EQ(user().timeOffset, 100);
    EXPECT_EQ(KakaoLocalUser::getInstance().nickname, "");
    EXPECT_EQ(KakaoLeaderBoards::getInstance().leaderBoards->count(), 0u);
    EXPECT_EQ(KakaoLeaderBoards::getInstance().friendsCount, 0);
    EXPECT_EQ(KakaoGameMessages::getInstance().eventMessages->count(), 0u);
    EXPECT_EQ(KakaoGameMessages::getInstance().actionEvents->count(), 1u);
}

// Every kind of malformed answer: nothing changes and nothing is called.
TEST_F(KakaoResponseHandlerTest, MalformedAnswersChangeNothingAndCallNothing) {
    struct Case {
        const char* what;
        // Chooses between the success and the error entry point, since both parse text and both
        // must refuse it.
        bool asError;
        const char* text;
    };
    const Case cases[] = {
        {"not JSON", false, "{\"action\":\"UseHeart\""},
        {"empty text", false, ""},
        {"an array", false, R"([{"action":"UseHeart"}])"},
        {"no action", false, R"({"result":{"heart":50}})"},
        {"action not a text", false, R"({"action":7})"},
        {"unknown action", false, R"({"action":"Explode"})"},
        {"LoginWebview is not dispatched", false, R"({"action":"LoginWebview"})"},
        {"user record without result", false, R"({"action":"LoadGameUserInfo","tag":1})"},
        {"result not an object", false, R"({"action":"LoadGameUserInfo","tag":1,"result":"x"})"},
        {"heart reload without result", false, R"({"action":"LoadHeartInfo","tag":1})"},
        {"token without result", false, R"({"action":"Token"})"},
        {"friends without result", false, R"({"action":"LoadGameFriends"})"},
        {"authorized without result", false, R"({"action":"Authorized"})"},
        {"accept without result", false, R"({"action":"AcceptGameMessage","tag":1})"},
        {"error without error", true, R"({"action":"UseHeart"})"},
        {"error not an object", true, R"({"action":"UpdateHeart","error":-18})"},
        {"error for unknown action", true, R"({"action":"Explode","error":{"status":-1}})"},
        {"error not JSON", true, "nope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetBridge();
        calls.clear();
        // Requests are left waiting for the actions used below. Without them an answer would be
        // dropped because nobody waits for it, and the test would not show that it was refused for
        // its form.
        bridge().loadGameUserInfo(tok(), terr(), 1);
        // Fills the record with known values, 4 hearts, "Mina" and 77 gold, against which a change
        // would show.
        answer(kUserRecord);
        bridge().useHeart(ok(), err(), 1);
        bridge().loadHeartInfo(tok(), terr(), 1);
        bridge().tokenListener(ok(), err());
        bridge().auth(aok(), err());
        bridge().loadGameFriends(ok(), err());
        bridge().updateHeart(tok(), terr(), 1, 1);
        bridge().acceptGameMessage(tok(), terr(), "a", 1);
        // A token to lose: a Token answer with empty texts clears the stored ones, and one without
        // a result must not do the same.
        UserDefault::getInstance().setStringForKey("access_token", "kept");
        // Removes the call made by the record's own answer, and the next line the requests sent so
        // far.
        calls.clear();
        host().clearRequests();

        if (c.asError) answerError(c.text);
        else answer(c.text);

        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(host().requests().empty());
        // A UseHeart that got through would leave 3 hearts, and the result without an action would
        // set 50.
        EXPECT_EQ(user().heart, 4);
        EXPECT_EQ(user().nickname, "Mina");
        EXPECT_EQ(user().privateDic->textForKey("gold"), "77");
        EXPECT_EQ(UserDefault::getInstance().getStringForKey("access_token"), "kept");
    }
}

TEST_F(KakaoResponseHandlerTest, AnAnswerNoRequestWaitsForChangesNothing) {
    // Nobody has asked for anything, so UseHeart must not lower this to 3 and LoadHeartInfo must
    // not set it to 50.
    user().heart = 4;
    answer(R"({"action":"UseHeart"})");
    answer(R"({"action":"LoadHeartInfo","result":{"heart":50}})");
    answer(R"({"action":"Logout"})");
    // Set only now, so the name checked below is the one the DeleteUser answer found.
    user().nickname = "Mina";
    answer(R"({"action":"DeleteUser"})");
    EXPECT_EQ(user().heart, 4);
    EXPECT_EQ(user().nickname, "Mina");

}

TEST_F(KakaoResponseHandlerTest, ARequestWithEmptyCallbacksStillGetsItsRecordUpdated) {
    user().heart = 4;
    // Empty callbacks still count as a waiting request, so the answer is applied and 4 becomes 3.
    // The error that follows does not give the heart back.
    bridge().useHeart(nullptr, nullptr, 1);
    answer(R"({"action":"UseHeart"})");
    answerError(errorAnswer("UseHeart", -1, 0));
    EXPECT_EQ(user().heart, 3);

    // From here on nothing is compared: the test passes when these answers do not call through an
    // empty callback.
    bridge().updateHeart(nullptr, nullptr, 1, 2);
    answerError(errorAnswer("UpdateHeart", -20, 2));
    answer(R"({"action":"UpdateHeart","tag":2})");
    bridge().auth(nullptr, nullptr);
    answer(R"({"action":"Authorized","result":{"authorized":"true"}})");
}

TEST_F(KakaoResponseHandlerTest, UseHeartLowersTheCountEvenBelowZero) {
    // The answer takes one off without stopping at zero, so 0 becomes -1.
    user().heart = 0;
    bridge().useHeart(ok(), err(), 1);
    answer(R"({"action":"UseHeart"})");
    EXPECT_EQ(user().heart, -1);
}

TEST_F(KakaoResponseHandlerTest, AMissingTagReadsAsMinusOne) {
    bridge().webView(tok(), terr(), "\"http://w\"", 3);
    // The request's tag 3 is not used as a substitute: the tag comes from the answer alone and
    // must be a number, so the text "3" reads as -1 too.
    answer(R"({"action":"WebView"})");
    answer(R"({"action":"WebView","tag":"3"})");
    EXPECT_EQ(calls, (std::vector<std::string>{"ok -1", "ok -1"}));
}
