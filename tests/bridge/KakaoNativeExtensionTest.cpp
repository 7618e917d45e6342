/*
 * Checks the exact text the bridge hands to the host for its requests, and what it stores or logs
 * on the way. A table pairs a call with the text it must produce, and one test walks through it
 * with the recording host from BridgeFixture. The comparison is character by character, including
 * uneven spacing after colons, so a change of format fails even when the JSON means the same. The
 * remaining tests cover stored tokens, the arguments kept for a resend and sending without a host.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <rapidjson/document.h>

#include "bridge/BridgeFixture.h"
#include "engine/platform/Log.h"

namespace {

class KakaoNativeExtensionTest : public BridgeFixture {};

// One call and the text it must send. The callbacks are left empty because no answer is played
// back here. In expected, @AWK@ stands for the escaped form of kAwkwardText.
struct RequestCase {
    const char* name;
    std::function<void(KakaoNativeExtension&)> send;
    const char* expected;
};

// A status message that would end a JSON string early if it were not escaped.
const std::string kAwkwardText = "say \"hi\" \\ back\nnow\t\x01";
const std::string kAwkwardEscaped = "say \\\"hi\\\" \\\\ back\\nnow\\t\\u0001";

std::string expand(const std::string& text) {
    std::string out = text;
    // Replaces one marker of five characters per round. The loop ends because the escaped text
    // does not contain the marker itself.
    for (std::size_t at; (at = out.find("@AWK@")) != std::string::npos;) out.replace(at, 5, kAwkwardEscaped);
    return out;
}

// Some rows hold rules that are easy to miss. blockGameMessage(true) sends block "false" and the
// other way round. currentHeart is not an argument but comes from GameUserInfo, and a private or
// public update sends additionalHeart 0. sendGameMessage sends its heart count as text. webView
// takes an address that already has its quotes as it is, and one without them is quoted and
// escaped, so both forms give a single pair.
const RequestCase kRequests[] = {
    {"auth", [](auto& b) { b.auth({}, {}); }, R"({"action":"Authorized"})"},
    {"login", [](auto& b) { b.login({}, {}); }, R"({"action": "Login"})"},
    {"loginWebView", [](auto& b) { b.loginWebView({}, {}); }, R"({"action": "LoginWebview"})"},
    {"logout", [](auto& b) { b.logout({}, {}); }, R"({"action": "Logout"})"},
    {"localUser", [](auto& b) { b.localUser({}, {}); }, R"({"action":"LocalUser"})"},
    {"deleteUserInfo", [](auto& b) { b.deleteUserInfo({}, {}); }, R"({"action": "DeleteUser"})"},
    {"friends", [](auto& b) { b.friends({}, {}); }, R"({"action": "Friends"})"},
    {"sendMessage", [](auto& b) { b.sendMessage({}, {}, kAwkwardText, "42", "run://x"); },
     R"({"action":"SendMessage", "message":"@AWK@", "receiverId":"42", "executeUrl":"run://x"})"},
    {"sendImageMessage",
     [](auto& b) { b.sendImageMessage({}, {}, "t1", "42", "http://i/p.png", "run://x", R"({"k":"v"})"); },
     R"({"action":"SendImageMessage", "templateId":"t1", "receiverId":"42", "imageURL":"http://i/p.png", "executeUrl":"run://x", "metaInfo":{"k":"v"}})"},
    {"sendInviteImageMessage", [](auto& b) { b.sendInviteImageMessage({}, {}, "t2", "43", "run://y", "{}"); },
     R"({"action":"SendInviteImageMessage", "templateId":"t2", "receiverId":"43", "executeUrl":"run://y", "metaInfo":{}})"},
    {"postToKakaoStory", [](auto& b) { b.postToKakaoStory({}, {}, kAwkwardText, "http://i/s.png", "run://z"); },
     R"({"action":"PostToKakaoStory", "message":"@AWK@", "imageURL":"http://i/s.png", "executeUrl":"run://z"})"},
    {"loadGameInfo", [](auto& b) { b.loadGameInfo({}, {}); }, R"({"action":"LoadGameInfo"})"},
    {"useHeart", [](auto& b) { b.useHeart({}, {}, 1); }, R"({"action":"UseHeart", "useHeart":1})"},
    {"updateResult",
     [](auto& b) { b.updateResult({}, {}, "DEFAULT", 123456789012LL, 4200, "AD|1|0|0|0|0|0|3|1|" + kAwkwardText + "|", R"({"V":"1"})"); },
     R"({"action":"UpdateResult", "leaderboardKey":"DEFAULT", "score":123456789012, "exp":4200, "public_data":"AD|1|0|0|0|0|0|3|1|@AWK@|", "private_data":{"V":"1"}})"},
    {"updateMultipleResults",
     [](auto& b) {
         // The scores go out in key order, ALL before WEEK, whatever order they are given in. This
         // request also sends private_data as an escaped JSON string, where updateResult puts the
         // object in directly.
         b.updateMultipleResults({}, {}, {{"WEEK", 5}, {"ALL", 70}}, 9, "AD|1|", R"({"V":"1"})");
     },
     R"({"action":"UpdateMultipleResults", "multipleLeaderboards":{"ALL":70,"WEEK":5}, "exp":9, "public_data":"AD|1|", "private_data":"{\"V\":\"1\"}"})"},
    {"loadLeaderBoard", [](auto& b) { b.loadLeaderBoard({}, {}, "DEFAULT"); },
     R"({"action":"LoadLeaderboard", "leaderboardKey":"DEFAULT"})"},
    {"loadGameFriends", [](auto& b) { b.loadGameFriends({}, {}); }, R"({"action": "LoadGameFriends"})"},
    {"loadGameMessages", [](auto& b) { b.loadGameMessages({}, {}); }, R"({"action": "LoadGameMessages"})"},
    {"acceptAllGameMessages", [](auto& b) { b.acceptAllGameMessages({}, {}); },
     R"({"action": "AcceptAllGameMessages"})"},
    {"blockGameMessage(true)", [](auto& b) { b.blockGameMessage({}, {}, true); },
     R"({"action":"BlockMessage", "block":"false"})"},
    {"blockGameMessage(false)", [](auto& b) { b.blockGameMessage({}, {}, false); },
     R"({"action":"BlockMessage", "block":"true"})"},
    {"loadGameUserInfo", [](auto& b) { b.loadGameUserInfo({}, {}, 3); }, R"({"action": "LoadGameUserInfo", "tag":3})"},
    {"loadHeartInfo", [](auto& b) { b.loadHeartInfo({}, {}, -1); }, R"({"action": "LoadHeartInfo", "tag":-1})"},
    {"updateUser", [](auto& b) { b.updateUser({}, {}, -2, "AD|1|" + kAwkwardText + "|", R"({"V":"1"})", 4); },
     R"({"action":"UpdateUser", "additionalHeart":-2, "currentHeart":7, "public_data":"AD|1|@AWK@|", "private_data":{"V":"1"}, "tag":4})"},
    {"updatePrivateData", [](auto& b) { b.updatePrivateData({}, {}, "{\n\t\"V\":\t\"1\"\n}", 5); },
     "{\"action\":\"UpdatePrivateData\", \"additionalHeart\":0, \"currentHeart\":7, \"private_data\":{\n\t\"V\":\t\"1\"\n}, \"tag\":5}"},
    {"updatePublicData", [](auto& b) { b.updatePublicData({}, {}, "AD|1|0|0|0|0|0|3|1|" + kAwkwardText + "|", 6); },
     R"({"action":"UpdatePublicData", "additionalHeart":0, "currentHeart":7, "public_data":"AD|1|0|0|0|0|0|3|1|@AWK@|", "tag":6})"},
    {"updateHeart", [](auto& b) { b.updateHeart({}, {}, 5, 0); },
     R"({"action":"UpdateHeart", "additionalHeart":5, "currentHeart":7, "tag":0})"},
    {"sendGameMessage", [](auto& b) { b.sendGameMessage({}, {}, "88", kAwkwardText, "gm", 1, "run://h", "heart", 9); },
     R"({"action":"SendGameMessage", "receiver_id":"88", "talkMessage":"@AWK@", "gameMessage":"gm", "heart":"1", "executeUrl":"run://h", "data":"heart","tag":9})"},
    {"sendInviteGameMessage", [](auto& b) { b.sendInviteGameMessage({}, {}, "89", "come", "run://i", 10); },
     R"({"action":"SendInviteGameMessage", "receiver_id":"89", "talkMessage":"come", "executeUrl":"run://i", "tag":10})"},
    {"acceptGameMessage", [](auto& b) { b.acceptGameMessage({}, {}, "m-1", 11); },
     R"({"action":"AcceptGameMessage", "message_id":"m-1", "tag":11})"},
    {"inAppPurchaseCheckInventory", [](auto& b) { b.inAppPurchaseCheckInventory({}, {}, 12); },
     R"({"action":"InAppPurchaseCheckInventory", "tag":12})"},
    {"inAppPurchaseGetInventory", [](auto& b) { b.inAppPurchaseGetInventory({}, {}, 13); },
     R"({"action":"InAppPurchaseGetInventory", "tag":13})"},
    {"inAppPurchaseRequest", [](auto& b) { b.inAppPurchaseRequest({}, {}, 2, 14); },
     R"({"action":"InAppPurchaseRequest", "index":2, "tag":14})"},
    {"inAppPurchaseFinish", [](auto& b) { b.inAppPurchaseFinish({}, {}, 3, 15); },
     R"({"action":"InAppPurchaseFinish", "index":3, "tag":15})"},
    {"webView", [](auto& b) { b.webView({}, {}, "\"http://m/mail_form_M.php\"", 16); },
     R"({"action":"WebView", "url":"http://m/mail_form_M.php", "tag":16})"},
    {"webView(unquoted address)", [](auto& b) { b.webView({}, {}, "http://m/a\"b", 17); },
     R"({"action":"WebView", "url":"http://m/a\"b", "tag":17})"},
};

// Tells whether the text parses as a whole and has an object at the top.
bool isJsonObject(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    return !document.HasParseError() && document.IsObject();
}

} // namespace

TEST_F(KakaoNativeExtensionTest, EveryRequestTextIsSentExactlyAndIsValidJson) {
    // The value that turns up as currentHeart in the update requests of the table.
    GameUserInfo::getInstance().heart = 7;
    for (const auto& c : kRequests) {
        SCOPED_TRACE(c.name);
        // Dropping the earlier requests lets the next line prove that the call sent exactly one.
        host().clearRequests();
        c.send(bridge());
        ASSERT_EQ(host().requests().size(), 1u);
        EXPECT_EQ(lastRequest(), expand(c.expected));
        // Needed besides the comparison, since a mistake in an expected text would otherwise be
        // accepted along with the same mistake in the request. The metaInfo and private data of
        // several requests are placed in the text unquoted, so the result is valid only if they
        // are.
        EXPECT_TRUE(isJsonObject(lastRequest())) << lastRequest();
    }
}

TEST_F(KakaoNativeExtensionTest, InitSendsStoredTokensButNeverLogsThem) {
    bridge().init({}, {});
    // Without stored tokens the two members are left out altogether, not sent empty.
    EXPECT_EQ(lastRequest(), R"({"action":"Init"})");

    UserDefault::getInstance().setStringForKey("access_token", "SECRET\"one");
    UserDefault::getInstance().setStringForKey("refresh_token", "ref-secret");
    // Captures from here on, so the lines belong to the second init. The quote inside the first
    // token also shows that tokens are escaped.
    LogCapture log;
    bridge().init({}, {});
    EXPECT_EQ(lastRequest(), R"({"action":"Init", "access_token":"SECRET\"one", "refresh_token":"ref-secret"})");
    // Makes sure the token step really wrote a line; otherwise the search for leaked values below
    // would pass on an empty log.
    EXPECT_TRUE(log.contains("access_token : "));
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        EXPECT_EQ(line.find("ref-secret"), std::string::npos) << line;
    }
}

TEST_F(KakaoNativeExtensionTest, TokenListenerSendsNothingAndUnregisterSendsTwoTexts) {
    // Only registers callbacks for tokens that arrive later, so nothing reaches the host.
    bridge().tokenListener([] {}, {});
    EXPECT_TRUE(host().requests().empty());

    // A single call sends both texts, and their order matters to the host: Unregister first, then
    // DeleteUser.
    bridge().unregister([] {}, {});
    ASSERT_EQ(host().requests().size(), 2u);
    EXPECT_EQ(host().requests()[0], R"({"action": "Unregister"})");
    EXPECT_EQ(host().requests()[1], R"({"action": "DeleteUser"})");
}

TEST_F(KakaoNativeExtensionTest, HeartCarryingRequestsKeepTheirArgumentsForTheResend) {
    auto& b = bridge();
    b.updateUser({}, {}, 3, "AD|pub|", "{\"V\":\"1\"}", 1);
    b.updatePrivateData({}, {}, "{\"gold\":\"5\"}", 2);
    b.updatePublicData({}, {}, "AD|other|", 3);
    b.updateHeart({}, {}, -4, 4);
    // Each kind of request has fields of its own. The later calls use other values, so these lines
    // would fail if updatePrivateData, updatePublicData or updateHeart wrote over what updateUser
    // had saved.
    EXPECT_EQ(b.retryUserHeart, 3);
    EXPECT_EQ(b.retryUserPublicData, "AD|pub|");
    EXPECT_EQ(b.retryUserPrivateData, "{\"V\":\"1\"}");
    EXPECT_EQ(b.retryPrivateData, "{\"gold\":\"5\"}");
    EXPECT_EQ(b.retryPublicData, "AD|other|");
    EXPECT_EQ(b.retryHeart, -4);
}

TEST_F(KakaoNativeExtensionTest, WithoutAHostRequestsAreDroppedQuietly) {
    // Takes away the host the fixture installed. The request then reaches neither callback, and
    // the log line is the one sign that it was dropped.
    bridge().setTransport(nullptr);
    LogCapture log;
    bool called = false;
    bridge().loadGameInfo([&] { called = true; }, {});
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.contains("no host"));
}
