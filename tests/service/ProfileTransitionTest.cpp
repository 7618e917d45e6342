/*
 * Checks the rules that decide whether an uploaded profile may replace the stored one. A table of
 * cases starts two identical new profiles, edits one through small closures, and hands both to
 * ProfileTransition::check with the built price tables, the grants and the hearts added. The
 * verdict must then name the field that could not be accounted for, or none. Two shorter tests
 * cover an account with no stored profile and the limits on game honey and diamond packs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Array.h"
#include "engine/core/String.h"
#include "profile/ContentTables.h"
#include "profile/ProfileDefaults.h"
#include "service/ProfileTransition.h"

namespace {

// The content the build generates: kings for 30, 60, 100 diamonds; accessory 2 for 3000 honey and
// 5 for 5 diamonds; weapon 1 for 3000 honey; item 5 upgraded for 3 then 8 diamonds, item 8
// unlocked for 5, item 0 never; 3 diamonds buy 3300 honey, 20000 honey buy 50 hearts.
const Dictionary& content() {
    // Loaded on the first call and kept for the whole process, so the returned reference stays
    // valid in every test.
    static RefPtr<Dictionary> config =
        ContentTables::loadFile(std::string(ZUMBLO_BINARY_DIR) + "/assets/assets/ver1.5/config.plist");
    return *config;
}

using Change = std::function<void(Dictionary&)>;

// Sets the final balance, not a difference: spending 3 of 10 diamonds is written as 7. The closure
// keeps only the key's pointer, so pass a literal.
Change money(const char* key, long long value) {
    return [=](Dictionary& p) { p.setText(key, std::to_string(value)); };
}
Change owned(const char* key, std::size_t i) {
    return [=](Dictionary& p) { p.arrayForKey(key)->replaceObjectAtIndex(i, String::create("1")); };
}
Change king(std::size_t i) {
    return [=](Dictionary& p) { p.arrayForKey("KSA")->dictionaryAtIndex(i)->setText("A", "1"); };
}
Change item(std::size_t i, const char* key, const char* value) {
    return [=](Dictionary& p) { p.arrayForKey("itemStatusArray")->dictionaryAtIndex(i)->setText(key, value); };
}

// Each row gives end balances. In "a king paid", 10 diamonds plus 20 granted cover the price of 30
// and leave 0. In "an item level raised and paid", 10 + 1 cover both upgrades, 3 + 8.
struct Case {
    const char* name;
    std::vector<Change> changes;  // applied to a new profile (2000 honey, 10 diamonds, 0 gift points)
    EconomyGrants grants;
    // Handed to the check beside the profiles, not written into them. Five hearts cost 2000 honey
    // at 20000 for 50, exactly a new profile's honey.
    long long heartsAdded = 0;
    const char* refusedField;  // "" when accepted
    // Written to both profiles, so the points themselves are no change; a case spends them by
    // setting "gift" to 0.
    long long storedGift = 0;
};

} // namespace

TEST(ProfileTransitionTest, ValueIsPaidForGrantedOrExchangedAtTheGamesRates) {
    // The king cases need a price for entry 1, so stop here when the tables lack it.
    ASSERT_GT(ContentTables::kings(&content())->count(), 1u) << "the built content tables are needed";
    const Case cases[] = {
        {"nothing changed", {}, {}, 0, ""},
        {"honey spent", {money("gold", 500)}, {}, 0, ""},
        {"diamonds written in", {money("dia", 999999999)}, {}, 0, "dia"},
        {"diamonds of a purchase", {money("dia", 360)}, {.dia = 350}, 0, ""},
        {"the same purchase counted twice", {money("dia", 710)}, {.dia = 350}, 0, "dia"},
        {"honey written in", {money("gold", 2100)}, {}, 0, "gold"},
        {"honey of a game", {money("gold", 2800)}, {.gold = 800}, 0, ""},
        {"honey bought with diamonds", {money("gold", 5300), money("dia", 7)}, {}, 0, ""},
        {"honey bought with too few diamonds", {money("gold", 5300), money("dia", 8)}, {}, 0, "gold"},
        {"gift points written in", {money("gift", 30)}, {}, 0, "gift"},
        {"gift points of hearts sent", {money("gift", 3)}, {.gift = 3}, 0, ""},
        {"a gift box's honey", {money("gift", 0), money("gold", 8000)}, {}, 0, "", 150},
        {"more honey than a gift box gives", {money("gift", 0), money("gold", 8001)}, {}, 0, "gold", 150},
        {"a gift box's hearts", {money("gift", 0)}, {}, 5, "", 150},
        {"a king without payment", {king(1)}, {}, 0, "KSA"},
        {"a king paid", {king(1), money("dia", 0)}, {.dia = 20}, 0, ""},
        {"an accessory without payment", {owned("PAA", 2)}, {}, 0, "PAA"},
        {"an accessory paid in diamonds", {owned("PAA", 5), money("dia", 5)}, {}, 0, ""},
        {"a weapon paid with a game's honey", {owned("PWA", 1), money("gold", 0)}, {.gold = 1000}, 0, ""},
        {"an item unlocked and paid", {item(8, "isPurchased", "1"), money("dia", 5)}, {}, 0, ""},
        {"an item that is never sold unlocked", {item(0, "isPurchased", "1")}, {}, 0, "itemStatusArray"},
        {"an item level raised without payment", {item(5, "itemLevel", "2")}, {}, 0, "itemStatusArray"},
        {"an item level raised and paid", {item(5, "itemLevel", "2"), money("dia", 0)}, {.dia = 1}, 0, ""},
        {"an item level no upgrade sells", {item(5, "itemLevel", "3"), money("dia", 0)}, {.dia = 100}, 0,
         "itemStatusArray"},
        {"hearts from nowhere", {}, {}, 5, "hearts"},
        {"hearts of a level-up", {}, {.hearts = 5}, 5, ""},
        {"hearts bought with honey", {money("gold", 0)}, {}, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Dictionary> stored = ProfileDefaults::privateDic();
        stored->setText("gift", std::to_string(c.storedGift));
        // Built separately from the stored profile, because the changes edit nested arrays and
        // dictionaries in place.
        RefPtr<Dictionary> next = ProfileDefaults::privateDic();
        // Must come before the changes, or it would overwrite a case's own "gift" value.
        next->setText("gift", std::to_string(c.storedGift));
        for (const Change& change : c.changes) change(*next);
        ProfileTransition::Verdict verdict = ProfileTransition::check(stored.get(), *next, content(), c.grants, c.heartsAdded);
        EXPECT_EQ(verdict.accepted, std::string(c.refusedField).empty()) << verdict.reason;
        // A refusal for the wrong field fails too, and an accepted case must leave the field
        // empty.
        EXPECT_EQ(verdict.field, c.refusedField);
    }
}

// A null stored profile and an empty one both count as a new profile, so 1000000 honey is measured
// against the starting 2000.
TEST(ProfileTransitionTest, AnAccountThatNeverUploadedStartsFromANewProfile) {
    RefPtr<Dictionary> first = ProfileDefaults::privateDic();
    EXPECT_TRUE(ProfileTransition::check(nullptr, *first, content(), {}).accepted);
    first->setText("gold", "1000000");
    EXPECT_EQ(ProfileTransition::check(Dictionary::create().get(), *first, content(), {}).field, "gold");
}

TEST(ProfileTransitionTest, AGamesHoneyIsBoundByTheRichestMissionItsScoreMayHaveMet) {
    EXPECT_EQ(ProfileTransition::maxGameHoney(0, 1), 2000);  // a combo mission may be met at any score
    // The limit grows with the second argument: 3 × 2000.
    EXPECT_EQ(ProfileTransition::maxGameHoney(0, 3), 6000);
    EXPECT_EQ(ProfileTransition::diamondsOfPack(content(), 4), 350);
    // A pack number the content does not have yields 0 diamonds.
    EXPECT_EQ(ProfileTransition::diamondsOfPack(content(), 9), 0);
}
