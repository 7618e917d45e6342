/*
 * Sends a checking service uploads that claim more than it granted, and others that claim exactly
 * what it did. Starting from a stored new profile, the helpers build requests from changed copies
 * of it; purchases, started games, level-ups and gifts create the causes, and a gain has to be
 * covered by one that is not used up yet. Refused uploads must leave profile and hearts untouched,
 * which stored() and hearts() read back from the service. The tests run on SQLite and Postgres.
 */
#include <functional>
#include <string>

#include "engine/core/Array.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/core/String.h"
#include "profile/ProfileDefaults.h"
#include "service/ServiceStatus.h"
#include "service/ServiceFixture.h"

namespace {

using S = ServiceStatus;
using Change = std::function<void(Dictionary&)>;

// A new profile's private data with changes, as the game uploads it.
std::string profile(const Change& change = {}) {
    // Each call starts again from the defaults, so a change has to name every value that differs
    // from a new profile, also those uploaded earlier.
    RefPtr<Dictionary> p = ProfileDefaults::privateDic();
    if (change) change(*p);
    return JsonDictionaryConverter::toCompactJson(p.get());
}

Change money(const char* key, long long value) {
    return [=](Dictionary& p) { p.setText(key, std::to_string(value)); };
}

constexpr const char* kPublic = "\"public_data\":\"AD|1|0|0|0|0|0|1|1||\"";

} // namespace

// A service that checks uploads, priced with the content the build generates (pack 0 gives 10
// diamonds; a new profile holds 2000 honey and 10 diamonds).
class EconomyCheckTest : public StoreParameterisedServiceFixture {
protected:
    void SetUp() override {
        StoreParameterisedServiceFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        ServiceSettings settings;
        settings.trustClients = false;
        settings.contentFile = std::string(ZUMBLO_BINARY_DIR) + "/assets/assets/ver1.5/config.plist";
        open(settings);
        me_ = login();
        // Later uploads are compared with the profile kept, so an honest one has to be stored
        // first.
        ASSERT_TRUE(upload(profile()).success) << "a new profile as it is";
    }

    Answer upload(const std::string& privateData, const char* action = "UpdatePrivateData", int additional = 0) {
        // The heart count is asked for right before, so a refusal comes from the change under test
        // and not from an outdated count.
        return call(me_, std::string("{\"action\":\"") + action + "\", \"currentHeart\":" + std::to_string(hearts(me_)) +
                             ", \"additionalHeart\":" + std::to_string(additional) + ", " + kPublic +
                             ", \"private_data\":" + privateData + "}");
    }
    Answer result(long long score, long long exp, const std::string& privateData) {
        return call(me_, "{\"action\":\"UpdateResult\", \"leaderboardKey\":\"DEFAULT\", \"score\":" +
                             std::to_string(score) + ", \"exp\":" + std::to_string(exp) + ", " + kPublic +
                             ", \"private_data\":" + privateData + "}");
    }
    Answer heart(int additional) {
        return call(me_, "{\"action\":\"UpdateHeart\", \"currentHeart\":" + std::to_string(hearts(me_)) +
                             ", \"additionalHeart\":" + std::to_string(additional) + "}");
    }
    Answer buy(int pack) { return call(me_, "{\"action\":\"InAppPurchaseRequest\", \"index\":" + std::to_string(pack) + "}"); }
    Answer startGame() { return call(me_, "{\"action\":\"UseHeart\", \"useHeart\":1}"); }
    std::string stored() { return call(me_, "{\"action\":\"LoadGameUserInfo\"}").textOf("private_data"); }

    Player me_;
};

INSTANTIATE_TEST_SUITE_P(Stores, EconomyCheckTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);

TEST_P(EconomyCheckTest, ForgedUploadsAreRefusedAndNothingIsStored) {
    const struct {
        const char* name;
        std::function<void()> before;  // honest steps first
        std::function<Answer()> forged;
        int status;
    } cases[] = {
        {"diamonds", {}, [&] { return upload(profile(money("dia", 999999999))); }, S::kProfileRefused},
        {"honey", {}, [&] { return upload(profile(money("gold", 999999))); }, S::kProfileRefused},
        {"gift points", {}, [&] { return upload(profile(money("gift", 300))); }, S::kProfileRefused},
        {"hearts asked for", {}, [&] { return heart(99); }, S::kHeartMismatch},
        {"hearts with the profile", {}, [&] { return upload(profile(), "UpdateUser", 5); }, S::kProfileRefused},
        {"an accessory without payment",
         {},
         [&] { return upload(profile([](Dictionary& p) { p.arrayForKey("PAA")->replaceObjectAtIndex(2, String::create("1")); })); },
         S::kProfileRefused},
        {"a king without payment",
         {},
         [&] { return upload(profile([](Dictionary& p) { p.arrayForKey("KSA")->dictionaryAtIndex(3)->setText("A", "1"); })); },
         S::kProfileRefused},
        {"an item level without payment",
         {},
         [&] {
             return upload(profile([](Dictionary& p) {
                 p.arrayForKey("itemStatusArray")->dictionaryAtIndex(5)->setText("itemLevel", "2");
             }));
         },
         S::kProfileRefused},
        {"the same purchase counted twice",
         [&] {
             // Pack 0 makes 10 + 10 = 20 diamonds, which the next upload uses up; the forged 30
             // would need the purchase a second time.
             ASSERT_TRUE(buy(0).success);
             ASSERT_TRUE(upload(profile(money("dia", 20))).success);
         },
         [&] { return upload(profile(money("dia", 30))); }, S::kProfileRefused},
        {"a game's honey without a game", {}, [&] { return result(1000, 10, profile(money("gold", 3000))); },
         S::kBadRequest},
        {"more honey than the game gives", [&] { ASSERT_TRUE(startGame().success); },
         // Diamonds kept (the purchase's 20): spent ones could have bought honey at the shop.
         [&] {
             // The honey is one above the 4000 that the next test has accepted after a game with
             // the same score.
             return result(1000, 10, profile([](Dictionary& p) {
                 p.setText("dia", "20");
                 p.setText("gold", "4001");
             }));
         },
         S::kProfileRefused},
    };
    // The cases share one account and run in order: what an honest step changed, such as the 20
    // diamonds, is still there for the later ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) c.before();
        // Taken after the honest steps, so the comparison covers the forged request alone.
        std::string kept = stored();
        int heartsBefore = hearts(me_);
        Answer answer = c.forged();
        EXPECT_FALSE(answer.success) << answer.text;
        EXPECT_EQ(answer.status, c.status) << answer.text;
        EXPECT_EQ(stored(), kept) << "the stored profile stays as it was";
        if (c.status == S::kProfileRefused) {
            const rapidjson::Value* error = JsonMembers::object(answer.document, "error");
            ASSERT_TRUE(error);
            EXPECT_EQ(JsonMembers::text(*error, "private_data"), kept) << "the game goes back to the profile kept";
        }
        EXPECT_EQ(hearts(me_), heartsBefore);
    }
}

TEST_P(EconomyCheckTest, WhatTheServiceGrantedIsTakenOnce) {
    // The new profile's 10 diamonds leave 350 of the 360 below for pack 4.
    ASSERT_TRUE(buy(4).success);
    EXPECT_TRUE(upload(profile(money("dia", 360))).success) << "a pack's diamonds";
    ASSERT_TRUE(startGame().success);
    // Level 1 to 2 at 300 experience: the game's honey, then the level-up's five hearts.
    ASSERT_TRUE(result(1000, 400, profile([](Dictionary& p) {
                    // Repeated, since the profile is built from the defaults: left out, it would
                    // report 10 diamonds instead of the 360 kept.
                    p.setText("dia", "360");
                    p.setText("gold", "4000");
                })).success);
    EXPECT_TRUE(heart(5).success) << "a level-up's hearts";
    // The count sent is current again, so what fails is the spent level-up, not the heart number.
    EXPECT_EQ(heart(5).status, S::kHeartMismatch) << "each cause at most once";
    // The first result closed the game, so this one is refused although it adds no honey or
    // experience.
    EXPECT_EQ(result(1000, 0, profile(money("gold", 4000))).status, S::kBadRequest) << "one game, one result";
}

// Two gifts of strawberries handed out together, each added by its own request as the message box
// adds them: each takes its own hearts, and nothing is left for a third.
TEST_P(EconomyCheckTest, HeartsOfSeveralGiftsAreTakenOneRequestAtATime) {
    // The 3 and 2 hearts are taken as 2 + 1 + 2, so a grant can be used in parts and the next one
    // after it.
    giftHearts(me_, 3);
    giftHearts(me_, 2);
    EXPECT_TRUE(heart(2).success) << "part of the first gift";
    EXPECT_TRUE(heart(1).success) << "the rest of it";
    EXPECT_TRUE(heart(2).success) << "the second gift";
    EXPECT_EQ(heart(1).status, S::kHeartMismatch) << "no more than the gifts";
    EXPECT_EQ(hearts(me_), ServiceSettings{}.rechargeableHeart + 5);
}
