/*
 * Checks the uploads and plain requests that JxCommonUtil sends through the bridge. A change is
 * made locally in GameUserInfo first; a writer then builds its request from the current state, the
 * test feeds in an answer, and the callbacks log to calls, which is compared as ordered text. An
 * UpdateUser refused with status -18 takes a longer path: the hearts are reloaded, and the upload
 * is built again from the profile as it stands by then and resent under the same tag.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bridge/BridgeFixture.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "profile/JxCommonUtil.h"
#include "profile/ProfileDefaults.h"

namespace {

// Records what the callbacks saw ("ok 3", "err -20 no 3").
class ProfileSyncTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        user().privateDic = ProfileDefaults::privateDic();
        user().publicDic = ProfileDefaults::publicDic(kTestDefaultColorIndex);
        // Goes out as currentHeart in the requests that carry hearts.
        user().heart = 4;
    }
    static GameUserInfo& user() { return GameUserInfo::getInstance(); }

public:
    // The callback makers are public because the lambdas in the test tables call them through a
    // ProfileSyncTest&. TEST_F puts those lambdas in a derived class, which may not reach
    // protected members through a reference to its base. The callbacks capture this, so they must
    // not run after the fixture is gone.
    KakaoCallback ok() {
        return [this] { calls.push_back("ok"); };
    }
    KakaoErrorCallback err() {
        return [this](const std::string& s, const std::string& m) { calls.push_back("err " + s + " " + m); };
    }
    KakaoTaggedCallback tok() {
        return [this](int tag) { calls.push_back("ok " + std::to_string(tag)); };
    }
    KakaoTaggedErrorCallback terr() {
        return [this](const std::string& s, const std::string& m, int tag) {
            calls.push_back("err " + s + " " + m + " " + std::to_string(tag));
        };
    }

protected:
    // The request as JSON (the private data travels as an object inside it).
    static rapidjson::Document parsed(const std::string& text) {
        // A parse error is reported with the text but does not end the test, so a lookup in the
        // returned document may fail after it.
        rapidjson::Document document;
        document.Parse(text.c_str());
        EXPECT_FALSE(document.HasParseError()) << text;
        return document;
    }
    static std::string privateJsonOf(const rapidjson::Value& request) {
        const auto& member = request["private_data"];
        EXPECT_TRUE(member.IsObject());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        member.Accept(writer);
        return buffer.GetString();
    }
    // Parses the converter's output and writes it again with the writer that privateJsonOf uses.
    // Both sides then have the same spacing, and a comparison depends on the members, their order
    // and their values.
    static std::string currentPrivateCompact() {
        rapidjson::Document document = parsed(JsonDictionaryConverter::toJson(user().privateDic.get()));
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        return buffer.GetString();
    }
    // The tag must be that of the request being answered.
    static std::string errorAnswer(const std::string& action, int status, int tag) {
        return R"({"action":")" + action + R"(","tag":)" + std::to_string(tag) + R"(,"error":{"status":)" +
               std::to_string(status) + R"(,"message":"no"}})";
    }

    std::vector<std::string> calls;
};

} // namespace

TEST_F(ProfileSyncTest, EveryWriterSendsTheWholeCurrentProfile) {
    struct Case {
        const char* action;
        std::function<void(ProfileSyncTest&)> write;
        bool carriesPublic, carriesPrivate;
        // A tag of -1 marks a row whose request is not checked for one, as updateResult takes no
        // tag.
        int additionalHeart, tag;
    } cases[] = {
        {"UpdateResult", [](ProfileSyncTest& t) { JxCommonUtil::updateResult(t.ok(), t.err(), 1234, 56); }, true, true,
         0, -1},
        {"UpdateUser", [](ProfileSyncTest& t) { JxCommonUtil::updateBothData(t.tok(), t.terr(), 7); }, true, true, 0,
         7},
        {"UpdateUser", [](ProfileSyncTest& t) { JxCommonUtil::updateUser(t.tok(), t.terr(), 3, 3); }, true, true, 3, 3},
        {"UpdatePrivateData", [](ProfileSyncTest& t) { JxCommonUtil::updatePrivateData(t.tok(), t.terr(), 8); }, false,
         true, 0, 8},
        {"UpdatePublicData", [](ProfileSyncTest& t) { JxCommonUtil::updatePublicData(t.tok(), t.terr(), 9); }, true,
         false, 0, 9},
        {"UpdateHeart", [](ProfileSyncTest& t) { JxCommonUtil::updateHeart(t.tok(), t.terr(), 5, 5); }, false, false, 5,
         5},
    };
    // Supplies a new status message on each pass, "gold 2100" and then "gold 2200", so that public
    // data left over from an earlier pass would not match.
    int gold = 2000;
    for (const auto& c : cases) {
        // Each writer follows a local change, which it must carry.
        JxCommonUtil::addGoldMoney(100);
        gold += 100;
        JxCommonUtil::setStatusMessage("gold " + std::to_string(gold));
        // The count before the call shows that a writer sends exactly one request, which makes
        // lastRequest() the one to examine.
        std::size_t before = host().requests().size();
        c.write(*this);
        ASSERT_EQ(host().requests().size(), before + 1) << c.action;
        rapidjson::Document request = parsed(lastRequest());
        EXPECT_STREQ(request["action"].GetString(), c.action);
        EXPECT_EQ(request.HasMember("public_data"), c.carriesPublic) << c.action;
        EXPECT_EQ(request.HasMember("private_data"), c.carriesPrivate) << c.action;
        if (c.carriesPublic) {
            // The status message is the last text in the public data; the fields before it stay
            // the same in every pass because the loop changes nothing else there.
            EXPECT_EQ(request["public_data"].GetString(), "AD|1|0|0|0|0|0|3|1|gold " + std::to_string(gold) + "|")
                << c.action;
        }
        if (c.carriesPrivate) {
            // Gold lives in the private profile, so matching the whole current profile proves that
            // the 100 just added went along.
            EXPECT_EQ(privateJsonOf(request), currentPrivateCompact()) << c.action;
        }
        // Requests without heart fields skip this check, so a missing additionalHeart does not
        // fail the test by itself.
        if (request.HasMember("additionalHeart")) {
            EXPECT_EQ(request["additionalHeart"].GetInt(), c.additionalHeart) << c.action;
            EXPECT_EQ(request["currentHeart"].GetInt(), 4) << c.action;
        }
        if (c.tag >= 0) {
            EXPECT_EQ(request["tag"].GetInt(), c.tag) << c.action;
        }
    }
    // Relies on UpdateResult being the first row of the table; a row put before it would shift the
    // index.
    rapidjson::Document result = parsed(host().requests()[0]);
    EXPECT_STREQ(result["leaderboardKey"].GetString(), "DEFAULT");
    EXPECT_EQ(result["score"].GetInt64(), 1234);
    EXPECT_EQ(result["exp"].GetInt64(), 56);
}

TEST_F(ProfileSyncTest, WithoutAProfileNothingIsSentAndTheCallerHearsOfIt) {
    // The writers that need the private data call the error callback during the call itself, with
    // no answer from the host. updatePublicData does without it, so its request goes out and its
    // callback still waits, which is why tag 4 is missing from calls.
    user().privateDic = nullptr;
    JxCommonUtil::updatePrivateData(tok(), terr(), 2);
    // The third argument is the number of added hearts and the fourth the tag, so the error comes
    // back with 3, not 1.
    JxCommonUtil::updateUser(tok(), terr(), 1, 3);
    JxCommonUtil::updateResult(ok(), err(), 10, 1);
    JxCommonUtil::updatePublicData(tok(), terr(), 4);
    EXPECT_EQ(host().requests().size(), 1u) << "only the public data could be sent";
    EXPECT_EQ(calls, (std::vector<std::string>{"err -1 profile not loaded 2", "err -1 profile not loaded 3",
                                               "err -1 profile not loaded"}));
}

TEST_F(ProfileSyncTest, UpdateUserRefusedForTheHeartCountStillReportsOneSuccessWithItsTag) {
    JxCommonUtil::updateUser(tok(), terr(), 3, 3);
    // Status -18 does not reach the caller as an error. It starts a heart reload under the
    // upload's own tag, and the upload is sent again when that is answered.
    answerError(errorAnswer("UpdateUser", -18, 3));
    EXPECT_EQ(lastRequest(), R"({"action": "LoadHeartInfo", "tag":3})");
    EXPECT_EQ(user().heartUploadsInFlight, 1) << "the upload still waits";
    answer(R"({"action":"LoadHeartInfo","tag":3,"result":{"heart":9}})");
    rapidjson::Document resent = parsed(lastRequest());
    EXPECT_STREQ(resent["action"].GetString(), "UpdateUser");
    // The resend takes the reloaded 9 instead of the 4 first sent, while the 3 added hearts stay
    // as requested.
    EXPECT_EQ(resent["currentHeart"].GetInt(), 9);
    EXPECT_EQ(resent["additionalHeart"].GetInt(), 3);
    answer(R"({"action":"UpdateUser","tag":3})");
    // The refusal and the reload leave no trace here: the caller hears one success, with the tag
    // it passed. The in-flight count falls back to 0 with that final answer.
    EXPECT_EQ(calls, std::vector<std::string>{"ok 3"});
    EXPECT_EQ(user().heartUploadsInFlight, 0);
}

// Two quick uploads: the answers change nothing in memory, and a resend of the earlier one after a
// heart reload carries the later profile, so the service ends with the later state.
TEST_F(ProfileSyncTest, TwoQuickUploadsTheSecondWins) {
    JxCommonUtil::addGoldMoney(100);  // 2100
    JxCommonUtil::updateUser(tok(), terr(), 2, 2);
    JxCommonUtil::addGoldMoney(100);  // 2200
    JxCommonUtil::updatePrivateData(tok(), terr(), 1);
    // Taken after the second change, so it holds 2200 gold, while the first UpdateUser went out
    // with 2100.
    const std::string latest = currentPrivateCompact();

    // The answers come in the reverse order of the uploads, so the earlier upload finishes last
    // and its resend is the final state the service receives.
    answer(R"({"action":"UpdatePrivateData","tag":1})");
    answerError(errorAnswer("UpdateUser", -18, 2));
    answer(R"({"action":"LoadHeartInfo","tag":2,"result":{"heart":4}})");
    rapidjson::Document resent = parsed(lastRequest());
    EXPECT_STREQ(resent["action"].GetString(), "UpdateUser");
    EXPECT_EQ(privateJsonOf(resent), latest);
    answer(R"({"action":"UpdateUser","tag":2})");
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 2200);
    // The log follows the order of the answers, not of the calls: tag 1 was sent second but
    // answered first.
    EXPECT_EQ(calls, (std::vector<std::string>{"ok 1", "ok 2"}));

    // Two of the same action in flight: both answers reach the later caller, memory stays.
    JxCommonUtil::addGoldMoney(100);
    JxCommonUtil::updatePrivateData(tok(), terr(), 10);
    JxCommonUtil::addGoldMoney(100);
    JxCommonUtil::updatePrivateData(tok(), terr(), 11);
    EXPECT_EQ(privateJsonOf(parsed(lastRequest())), currentPrivateCompact());
    answer(R"({"action":"UpdatePrivateData","tag":10})");
    answer(R"({"action":"UpdatePrivateData","tag":11})");
    // 2200 plus two additions of 100. Neither answer sets the gold back to the amount that was
    // current when its request was sent.
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 2400);
    EXPECT_EQ(user().heartUploadsInFlight, 0);
}

TEST_F(ProfileSyncTest, PassThroughsSendTheirRequests) {
    // Requests are compared as whole text, so the spacing counts too: some actions have a space
    // after the colon and others do not. None of them is answered, so the callbacks serve as
    // arguments and do not run. deleteUserInfo and unregister send the same DeleteUser action.
    struct Case {
        std::function<void(ProfileSyncTest&)> call;
        const char* request;
    } cases[] = {
        {[](ProfileSyncTest& t) { JxCommonUtil::getGameInfo(t.ok(), t.err()); }, R"({"action":"LoadGameInfo"})"},
        {[](ProfileSyncTest& t) { JxCommonUtil::getUserInfo(t.tok(), t.terr(), 6); },
         R"({"action": "LoadGameUserInfo", "tag":6})"},
        {[](ProfileSyncTest& t) { JxCommonUtil::getFriends(t.ok(), t.err()); }, R"({"action": "LoadGameFriends"})"},
        {[](ProfileSyncTest& t) { JxCommonUtil::logout(t.ok(), t.err()); }, R"({"action": "Logout"})"},
        {[](ProfileSyncTest& t) { JxCommonUtil::deleteUserInfo(t.ok(), t.err()); }, R"({"action": "DeleteUser"})"},
        {[](ProfileSyncTest& t) { JxCommonUtil::unregister(t.ok(), t.err()); }, R"({"action": "DeleteUser"})"},
        {[](ProfileSyncTest& t) { JxCommonUtil::acceptAllGameMessages(t.ok(), t.err()); },
         R"({"action": "AcceptAllGameMessages"})"},
        {[](ProfileSyncTest& t) { JxCommonUtil::acceptGameMessage(t.tok(), t.terr(), "m1", 2); },
         R"({"action":"AcceptGameMessage", "message_id":"m1", "tag":2})"},
        {[](ProfileSyncTest& t) { JxCommonUtil::inAppPurchaseCheckInventory(t.tok(), t.terr(), 1); },
         R"({"action":"InAppPurchaseCheckInventory", "tag":1})"},
        {[](ProfileSyncTest& t) { JxCommonUtil::inAppPurchaseGetInventory(t.tok(), t.terr(), 1); },
         R"({"action":"InAppPurchaseGetInventory", "tag":1})"},
        {[](ProfileSyncTest& t) { JxCommonUtil::inAppPurchaseRequest(t.tok(), t.terr(), 3, 1); },
         R"({"action":"InAppPurchaseRequest", "index":3, "tag":1})"},
        {[](ProfileSyncTest& t) { JxCommonUtil::inAppPurchaseFinish(t.tok(), t.terr(), 3, 1); },
         R"({"action":"InAppPurchaseFinish", "index":3, "tag":1})"},
    };
    for (const auto& c : cases) {
        c.call(*this);
        EXPECT_EQ(lastRequest(), c.request);
    }

    // The toggle asks for the opposite of the stored flag, so a blocked user sends "false". The
    // value travels as text, not as a JSON boolean. The test sets the flag itself before each call
    // and so does not depend on what an answer would change.
    user().messageBlocked = true;
    JxCommonUtil::toggleMessageBlock(ok(), err());
    EXPECT_EQ(lastRequest(), R"({"action":"BlockMessage", "block":"false"})");
    user().messageBlocked = false;
    JxCommonUtil::toggleMessageBlock(ok(), err());
    EXPECT_EQ(lastRequest(), R"({"action":"BlockMessage", "block":"true"})");
}
