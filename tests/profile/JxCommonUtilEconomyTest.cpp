/*
 * Checks the money, heart, timer and settings helpers of JxCommonUtil against a clock held at
 * kNow. The helpers read and change the shared GameUserInfo and GameInfo singletons, which SetUp
 * fills with a default profile and known limits; the tests then overwrite single values and
 * compare what is stored or displayed. Some getters have side effects: asking for the heart
 * countdown can add a heart, move the time base or send a reload request, so the order of the
 * calls and checks matters.
 */
#include <gtest/gtest.h>

#include <climits>

#include <rapidjson/document.h>

#include "bridge/BridgeFixture.h"
#include "profile/JxCommonUtil.h"
#include "profile/LocalTime.h"
#include "profile/ProfileDefaults.h"

namespace {

constexpr long long kNow = 1700000000;  // the fixture's clock
// Seconds for one heart to regenerate, 12 minutes; the expected countdown texts are worked out
// from it.
constexpr int kRegenInterval = 720;

class EconomyTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        user().privateDic = ProfileDefaults::privateDic();
        user().publicDic = ProfileDefaults::publicDic(kTestDefaultColorIndex);
        GameInfo& info = GameInfo::getInstance();
        // Two separate heart limits: regeneration stops at rechargeableHeart, while hearts added
        // in other ways may go up to maxHeart.
        info.maxHeart = 99;
        info.rechargeableHeart = 5;
        info.heartRegenInterval = kRegenInterval;
        info.gameMessageInterval = 3600;
        info.invitationInterval = 30LL * 86400;
    }
    // The time zone test leaves its last zone set, so the zone is set anew after each test.
    void TearDown() override {
        LocalTime::setTimeZone("");
        BridgeFixture::TearDown();
    }
    static GameUserInfo& user() { return GameUserInfo::getInstance(); }
    static Dictionary* priv() { return user().privateDic.get(); }
    // The name is searched for together with its quotes, so an action whose name merely contains
    // this one is not counted.
    int requestsNamed(const std::string& action) {
        int count = 0;
        for (const auto& text : host().requests())
            if (text.find("\"" + action + "\"") != std::string::npos) ++count;
        return count;
    }
};

} // namespace

TEST_F(EconomyTest, MoneyNeverGoesBelowZero) {
    struct Case {
        const char* key;
        const char* start;  // nullptr: absent
        int add;
        // The functions for a single currency ignore the key; addCurrentMoney uses it to pick the
        // currency.
        void (*change)(const char* key, int n);
        const char* expected;
    } cases[] = {
        {"gold", "3000", -5000, [](const char*, int n) { JxCommonUtil::addGoldMoney(n); }, "0"},
        {"gold", "3000", 500, [](const char*, int n) { JxCommonUtil::addGoldMoney(n); }, "3500"},
        {"dia", "10", -11, [](const char*, int n) { JxCommonUtil::addDiamondMoney(n); }, "0"},
        {"gift", nullptr, -3, [](const char*, int n) { JxCommonUtil::addGiftMoney(n); }, "0"},
        {"gift", nullptr, 3, [](const char*, int n) { JxCommonUtil::addGiftMoney(n); }, "3"},
        {"gold", "3000", -5000, [](const char* k, int n) { JxCommonUtil::addCurrentMoney(k, n); }, "0"},
        {"dia", "10", 5, [](const char* k, int n) { JxCommonUtil::addCurrentMoney(k, n); }, "15"},
        {"gold", "2147483000", 1000, [](const char*, int n) { JxCommonUtil::addGoldMoney(n); }, "2147483647"},
    };
    // Sums are held between 0 and the largest int: 3000 - 5000 is stored as 0, and 2147483000 +
    // 1000 as 2147483647 instead of wrapping round. An absent key counts as 0.
    for (const auto& c : cases) {
        if (c.start) priv()->setText(c.key, c.start);
        else priv()->removeObjectForKey(c.key);
        c.change(c.key, c.add);
        EXPECT_EQ(priv()->textForKey(c.key), c.expected) << c.key << " " << (c.start ? c.start : "-") << " + " << c.add;
    }
    user().heart = 4;
    JxCommonUtil::addCurrentMoney("heart", 5);
    EXPECT_EQ(JxCommonUtil::getHeartMoney(), 4) << "hearts change only through the service";

    // Without a profile an added amount is dropped and the balance reads as 0, with no crash on
    // the null dictionary.
    user().privateDic = nullptr;
    JxCommonUtil::addGoldMoney(5);
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 0);
}

TEST_F(EconomyTest, APurchaseThatCannotBeCoveredChangesNothing) {
    priv()->setText("gold", "100");
    priv()->setText("dia", "10");
    // Unlike the add functions, which stop at 0, a payment is refused as a whole when the balance
    // is too small. A negative amount is refused too, because subtracting it would add money.
    // Paying exactly the whole balance is allowed.
    EXPECT_FALSE(JxCommonUtil::payMoney("gold", 150));
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 100);
    EXPECT_FALSE(JxCommonUtil::payMoney("gold", -50));
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 100);
    EXPECT_TRUE(JxCommonUtil::payMoney("gold", 100));
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 0);

    // The codes decode to 11 diamonds, 5 diamonds and 3000 gold. With 10 diamonds the first is
    // refused and the second leaves 5; the third fails because the gold is spent, and diamonds are
    // not used in its place.
    EXPECT_FALSE(JxCommonUtil::payPrice(ContentTables::decodePrice(11000000)));
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 10);
    EXPECT_TRUE(JxCommonUtil::payPrice(ContentTables::decodePrice(5000000)));
    EXPECT_EQ(JxCommonUtil::getDiamondMoney(), 5);
    EXPECT_FALSE(JxCommonUtil::payPrice(ContentTables::decodePrice(3000)));
    EXPECT_EQ(JxCommonUtil::getGoldMoney(), 0);
}

TEST_F(EconomyTest, MoneyByKeyAndItsDisplayTexts) {
    priv()->setText("gold", "1234567");
    user().heart = 7;
    // Just short of a new level: 299 points still count as level 1 and display as 99%.
    user().exp = 299;
    EXPECT_EQ(JxCommonUtil::getCurrentMoney("gold"), 1234567);
    EXPECT_EQ(JxCommonUtil::getCurrentMoney("heart"), 7);
    EXPECT_EQ(JxCommonUtil::getCurrentMoney("level"), 1);
    EXPECT_EQ(JxCommonUtil::getCurrentMoney("level_point"), 299);
    EXPECT_EQ(JxCommonUtil::getCurrentMoney("absent"), 0);

    EXPECT_EQ(JxCommonUtil::getFormatedMoneyStr("gold"), "1,234,567");
    EXPECT_EQ(JxCommonUtil::getFormatedMoneyStr("heart"), "7 ");
    // 7 hearts are 2 more than the rechargeable 5, which gives "+2 ". The trailing space is part
    // of some of these texts and missing from others, so they are compared exactly.
    EXPECT_EQ(JxCommonUtil::getFormatedMoneyStr("heart_plus"), "+2 ");
    EXPECT_EQ(JxCommonUtil::getFormatedMoneyStr("level"), "1");
    EXPECT_EQ(JxCommonUtil::getFormatedMoneyStr("level_percent"), "99% ");
    EXPECT_EQ(JxCommonUtil::getFormatedMoneyStr("absent"), "0 ");
}

TEST_F(EconomyTest, HeartsFitUnderTheCeiling) {
    struct Case {
        // From 95 hearts 4 of the 10 fit under the limit of 99. A stock already above it, 120, has
        // room for none, and adding to it brings it down to 99.
        int hearts, add, possible, after;
    } cases[] = {{5, 10, 10, 15}, {95, 10, 4, 99}, {99, 1, 0, 99}, {120, 1, 0, 99}};
    for (const auto& c : cases) {
        user().heart = c.hearts;
        EXPECT_EQ(JxCommonUtil::getPossibleHeartMoney(c.add), c.possible) << c.hearts;
        JxCommonUtil::addHeartMoney(c.add);
        EXPECT_EQ(JxCommonUtil::getHeartMoney(), c.after) << c.hearts;
    }
}

TEST_F(EconomyTest, HeartCountdownAndItsRegenerationStep) {
    struct Case {
        int hearts;
        long long sinceBase;  // seconds since the time base
        std::optional<std::string> text;
        int heartsAfter;
        long long baseMovedBy;
    } cases[] = {
        {4, 100, "10:20 ", 4, 0},
        {4, 715, " 0:05 ", 4, 0},
        {3, 800, "12:00", 4, kRegenInterval},
        {4, 800, std::nullopt, 5, kRegenInterval},
        {5, 800, std::nullopt, 5, 0},  // full: no countdown, nothing changes
    };
    for (const auto& c : cases) {
        user().heart = c.hearts;
        long long base = kNow - c.sinceBase;
        user().heartRegenStartsAt = base;
        // This call performs the regeneration step, so it must come before the checks of hearts
        // and base.
        EXPECT_EQ(JxCommonUtil::getHeartGenTimeStr(), c.text) << c.hearts << " " << c.sinceBase;
        EXPECT_EQ(user().heart, c.heartsAfter) << c.hearts << " " << c.sinceBase;
        EXPECT_EQ(user().heartRegenStartsAt, base + c.baseMovedBy) << c.hearts << " " << c.sinceBase;
    }

    // A step from a full stock keeps it (also above the rechargeable level) and clears the base.
    for (int hearts : {5, 7}) {
        user().heart = hearts;
        user().heartRegenStartsAt = kNow;
        EXPECT_EQ(JxCommonUtil::incHeartMoney(), hearts);
        EXPECT_EQ(user().heartRegenStartsAt, 0);
    }
}

// After UseHeart from a full stock the base is still 0: no countdown and no heart a second, but
// one reload of the hearts (not while an upload's heart recovery may need the answer slot).
TEST_F(EconomyTest, NoTimeBaseBelowAFullStockReloadsTheHeartsOnce) {
    user().heart = 4;
    user().heartRegenStartsAt = 0;
    // An upload in flight holds the reload back; the same state sends it once the count returns to
    // 0.
    user().heartUploadsInFlight = 1;
    EXPECT_EQ(JxCommonUtil::getHeartGenTimeStr(), std::nullopt);
    EXPECT_EQ(requestsNamed("LoadHeartInfo"), 0);

    user().heartUploadsInFlight = 0;
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(JxCommonUtil::getHeartGenTimeStr(), std::nullopt);
    EXPECT_EQ(user().heart, 4);
    EXPECT_EQ(requestsNamed("LoadHeartInfo"), 1);

    // The reload brings the service's time base, and the countdown runs from it.
    answer(R"({"action":"LoadHeartInfo","tag":0,"result":{"heart":4,"heart_regen_starts_at":1699999900}})");
    // 1699999900 is 100 seconds before the fixture's clock, which leaves 620 of the 720 seconds.
    EXPECT_EQ(JxCommonUtil::getHeartGenTimeStr(), "10:20 ");
    answer(R"({"action":"LoadHeartInfo","tag":0,"result":{"heart":3}})");
    EXPECT_EQ(user().heartRegenStartsAt, 1699999900) << "an answer without a base keeps it";

    // The record again describes 4 hearts with a base of 0, the state that calls for a reload. As
    // the five ticks above show, repeated calls in that state send nothing more by themselves.
    rapidjson::Document record;
    record.Parse(R"({"heart":4,"heart_regen_starts_at":0,"server_time":1700000000})");
    user().setGameUserInfoFromJSON(record);
    JxCommonUtil::getHeartGenTimeStr();
    EXPECT_EQ(requestsNamed("LoadHeartInfo"), 2) << "a new user record allows the next reload";
}

TEST_F(EconomyTest, WeekRemainingTexts) {
    struct Case {
        long long toReset;
        std::optional<std::string> text;
    } cases[] = {
        {90000, "1일 남음"},
        {7200, "2시간 남음"},
        {59, "0분 남음"},
        {0, "0분 남음"},
        {-1, std::nullopt},
        {3000000000LL, "34722일 남음"},  // past 32 bits of seconds since the epoch
    };
    for (const auto& c : cases) {
        GameInfo::getInstance().nextScoreResetTimestamp = kNow + c.toReset;
        EXPECT_EQ(JxCommonUtil::getFormatedWeekReaminStr(), c.text) << c.toReset;
    }
}

TEST_F(EconomyTest, NowIsBetweenIncludesBothEndsInEachTimeZone) {
    // Seoul has no daylight saving; New York in January is on standard time.
    for (const char* zone : {"KST-9", "EST5EDT,M3.2.0,M11.1.0"}) {
        // The zone must be set before the two times are parsed, because their texts are local
        // times.
        LocalTime::setTimeZone(zone);
        long long ten = *LocalTime::parseStandard("2026-01-15 10:00:00");
        long long noon = *LocalTime::parseStandard("2026-01-15 12:00:00");
        struct Case {
            long long at;
            bool between;
        } cases[] = {{ten - 1, false}, {ten, true}, {ten + 3600, true}, {noon, true}, {noon + 1, false}};
        for (const auto& c : cases) {
            Clock::setFixed({c.at, 0});
            EXPECT_EQ(JxCommonUtil::nowIsBetween("10:00:00", "12:00:00"), c.between) << zone << " " << c.at - ten;
        }
        // The service's clock, not the device's, decides.
        Clock::setFixed({ten - 7200, 0});
        // The device clock reads 08:00 and the offset adds two hours, which lands exactly on the
        // included start of 10:00.
        user().timeOffset = 7200;
        EXPECT_TRUE(JxCommonUtil::nowIsBetween("10:00:00", "12:00:00")) << zone;
        // Cleared so that the next zone's cases are judged by the fixed clock alone.
        user().timeOffset = 0;
    }
    // A time that cannot be parsed makes the answer false.
    EXPECT_FALSE(JxCommonUtil::nowIsBetween("ten", "12:00:00"));
}

TEST_F(EconomyTest, FriendsTimers) {
    // The wait must be longer than gameMessageInterval: after exactly 3600 seconds a heart is
    // still refused, one second later it is allowed.
    EXPECT_FALSE(JxCommonUtil::canSentHeart(kNow - 3600));
    EXPECT_TRUE(JxCommonUtil::canSentHeart(kNow - 3601));
    // 3600 - 100 leaves 3500 seconds, shown as 58:20. Once the interval is over the text stays at
    // zero instead of going negative.
    EXPECT_EQ(JxCommonUtil::getRemainTimeStr(kNow - 100), "58:20");
    EXPECT_EQ(JxCommonUtil::getRemainTimeStr(kNow - 3599), " 0:01");
    EXPECT_EQ(JxCommonUtil::getRemainTimeStr(kNow - 4000), " 0:00");
    // Invitations wait 30 days, so one day is too short and 31 are enough; a time of 0 lies far
    // enough back to count as over.
    EXPECT_FALSE(JxCommonUtil::canSentInvitate(kNow - 86400));
    EXPECT_TRUE(JxCommonUtil::canSentInvitate(kNow - 31LL * 86400));
    EXPECT_TRUE(JxCommonUtil::canSentInvitate(0));
}

TEST_F(EconomyTest, ServiceSettingsAndTheUser) {
    GameInfo& info = GameInfo::getInstance();
    info.currentVersionForAndroid = "1.5";
    info.minVersionForAndroid = "1.25";
    EXPECT_FLOAT_EQ(JxCommonUtil::getDeviceVersion(), 1.5f);
    EXPECT_FLOAT_EQ(JxCommonUtil::getDeviceMinVersion(), 1.25f);
    EXPECT_TRUE(JxCommonUtil::isLogout());
    // The login state follows this name: setting it is enough to turn isLogout to false.
    info.name = "zumblo";
    EXPECT_FALSE(JxCommonUtil::isLogout());
    user().userId = "88";
    EXPECT_EQ(JxCommonUtil::getUserIdCStr(), "88");
    EXPECT_EQ(JxCommonUtil::maxHeart(), 99);
    EXPECT_EQ(JxCommonUtil::maxRechargeableHeart(), 5);
}
