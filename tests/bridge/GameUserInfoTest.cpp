/*
 * Checks how the player's record is filled from a service answer. Each test hands a JSON document
 * to the GameUserInfo singleton and reads its fields back. The private profile is JSON with a
 * version, the public one is text split by bars, and either is replaced by defaults when it cannot
 * be used. Private text that is refused is first written to a file, so the player's data is not
 * lost. The server time in the same answer sets the offset of the adjusted clock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <rapidjson/document.h>

#include "bridge/BridgeFixture.h"
#include "engine/platform/Log.h"

namespace {

class GameUserInfoTest : public BridgeFixture {
protected:
    // The values are copied into the document's allocator, so the document does not depend on the
    // argument strings. The server time is 500 s ahead of the device time the fixture starts with,
    // 1700000000.
    void load(const std::string& privateData, const std::string& publicData) {
        rapidjson::Document document(rapidjson::kObjectType);
        auto& a = document.GetAllocator();
        document.AddMember("private_data", rapidjson::Value(privateData.c_str(), a), a);
        document.AddMember("public_data", rapidjson::Value(publicData.c_str(), a), a);
        document.AddMember("server_time", 1700000500, a);
        GameUserInfo::getInstance().setGameUserInfoFromJSON(document);
    }
    std::vector<std::filesystem::path> keptFiles() const {
        // Searching backwards from position 0 can only match at the start of the name, so this is
        // a prefix test.
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            if (e.path().filename().string().rfind("unusable_private_data_", 0) == 0) files.push_back(e.path());
        return files;
    }
    GameUserInfo& user() { return GameUserInfo::getInstance(); }
};

// A null profile fails the check instead of being read. The texts loaded by these tests do not
// carry these amounts, so a match means the defaults were taken.
bool isNewPrivateProfile(const Dictionary* dic) {
    return dic && dic->textForKey("gold") == "2000" && dic->textForKey("dia") == "10" && dic->textForKey("first") == "1";
}

} // namespace

TEST_F(GameUserInfoTest, AValidPrivateProfileIsTaken) {
    load(R"({"V":"1","gold":"123","dia":"4","first":"0"})", "");
    EXPECT_EQ(user().privateDic->textForKey("gold"), "123");
    EXPECT_TRUE(keptFiles().empty());
}

TEST_F(GameUserInfoTest, ALoadOfTheSameTextUndoesChangesThatWereNotSaved) {
    const std::string text = R"({"V":"1","gold":"123","dia":"4","first":"0"})";
    load(text, "");
    // The second load has the same text as the first, so comparing texts would leave 999 in place.
    // The comparison has to be with the dictionary as it stands now; when that is equal, the same
    // object stays and pointers to it remain valid.
    user().privateDic->setText("gold", "999");
    load(text, "");
    EXPECT_EQ(user().privateDic->textForKey("gold"), "123");
    Dictionary* unchanged = user().privateDic.get();
    load(text, "");
    EXPECT_EQ(user().privateDic.get(), unchanged) << "an equal dictionary is not built again";
}

TEST_F(GameUserInfoTest, UnusablePrivateDataIsKeptThenReplacedByANewProfile) {
    struct Case {
        const char* what;
        std::string text;
        bool kept;
    };
    // Empty text means there is no profile yet, so there is nothing to keep. The other texts hold
    // something that this version cannot read and must survive in a file.
    const Case cases[] = {
        {"empty", "", false},
        {"newer version", R"({"V":"2","gold":"999999"})", true},
        {"no version", R"({"gold":"5"})", true},
        {"not JSON", "{\"V\":\"1\",\"gold\":", true},
        {"not an object", "[1,2]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Files from the case before would be counted as this one's.
        for (const auto& f : keptFiles()) std::filesystem::remove(f);
        LogCapture log;
        load(c.text, "");
        EXPECT_TRUE(isNewPrivateProfile(user().privateDic));
        EXPECT_TRUE(log.contains("version str = "));
        auto files = keptFiles();
        ASSERT_EQ(files.size(), c.kept ? 1u : 0u);
        if (!c.kept) continue;
        EXPECT_EQ(FileUtils::readText(files[0].string()).value_or(""), c.text);
        struct stat st {};
        ASSERT_EQ(stat(files[0].c_str(), &st), 0);
        // Only the owner may read or write the kept file, since it holds the player's private
        // data.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The same text arriving again is not kept twice.
        load(c.text, "");
        EXPECT_EQ(keptFiles().size(), 1u);
    }
}

TEST_F(GameUserInfoTest, PublicProfileIsTakenOrReplacedByDefaults) {
    load("", "AD|1|2|0|3|0|0|0|4|hello|");
    EXPECT_EQ(user().publicDic->textForKey("KI"), "2");
    EXPECT_EQ(user().publicDic->textForKey("st_msg"), "hello");

    // A good profile was loaded first, so these also show that bad text replaces it: neither its
    // KI of 2 nor its status message may remain. The texts are empty, of version 2, without
    // structure and cut short.
    for (const char* bad : {"", "AD|2|2|0|3|0|0|0|4|hello|", "garbage", "AD|1|2|"}) {
        SCOPED_TRACE(bad);
        load("", bad);
        const Dictionary* dic = user().publicDic;
        EXPECT_EQ(dic->textForKey("version"), "1");
        EXPECT_EQ(dic->textForKey("KI"), "0");
        EXPECT_EQ(dic->dictionaryForKey("AD")->intForKey("WC"), kTestDefaultColorIndex);
        EXPECT_EQ(dic->dictionaryForKey("PD")->textForKey("WP"), "1");
        EXPECT_FALSE(dic->hasKey("st_msg"));
    }
}

TEST_F(GameUserInfoTest, TheServiceClockFollowsTheLastRecord) {
    EXPECT_EQ(user().getAdjustedTime(), 1700000000) << "device time before any load";
    load("", "");
    // 1700000500 - 1700000000 = 500. After ten more seconds of device time the adjusted time is
    // 1700000010 + 500 = 1700000510.
    EXPECT_EQ(user().timeOffset, 500);
    Clock::advance(10);
    EXPECT_EQ(user().getAdjustedTime(), 1700000510);
}

TEST_F(GameUserInfoTest, MembersOfTheWrongTypeReadAsEmpty) {
    rapidjson::Document document;
    // Text is not converted to a number or a flag, so exp "12" reads as 0 and "true" as false. A
    // fraction is cut, not refused: 2.9 hearts become 2.
    document.Parse(R"({"user_id":"abc","nickname":5,"message_blocked":"true","exp":"12","heart":2.9,
        "private_data":{"V":"1","gold":"31"},"public_data":null,"scores":{"x":1},"server_time":[1]})");
    user().setGameUserInfoFromJSON(document);
    EXPECT_EQ(user().userId, "abc");
    EXPECT_EQ(user().nickname, "");
    EXPECT_FALSE(user().messageBlocked);
    EXPECT_EQ(user().exp, 0);
    EXPECT_EQ(user().heart, 2);
    EXPECT_EQ(user().privateDic->textForKey("gold"), "31") << "a profile sent as an object is not lost";
    EXPECT_EQ(user().scores->count(), 0u);
    EXPECT_EQ(user().serverTime, 0);

    rapidjson::Document notAnObject;
    notAnObject.Parse("[]");
    // A document that is not an object clears the record too: the id "abc" from the load above is
    // gone.
    user().setGameUserInfoFromJSON(notAnObject);
    EXPECT_EQ(user().userId, "");
}
