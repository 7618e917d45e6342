/*
 * Pins down what a new player starts with in the private and the public profile. Both are built
 * without content tables; the public one is handed its default colour number. Other helpers read
 * these entries by position and by text, so the lengths, the key order and the string values are
 * all compared exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Array.h"
#include "engine/core/String.h"
#include "profile/ProfileDefaults.h"

namespace {

// A null array gives an empty list, so a missing entry shows up as a failed comparison and not as
// a crash.
std::vector<std::string> texts(const Array* array) {
    std::vector<std::string> out;
    for (std::size_t i = 0; array && i < array->count(); ++i) out.push_back(array->textAtIndex(i));
    return out;
}

} // namespace

TEST(ProfileDefaultsTest, ANewPrivateProfile) {
    auto dic = ProfileDefaults::privateDic();
    // The list is compared in order, so an added, dropped or moved key fails here.
    EXPECT_EQ(dic->allKeys(), (std::vector<std::string>{"V", "KSA", "PAA", "PWA", "dia", "gold", "gift",
                                                         "itemStatusArray", "first"}));
    EXPECT_EQ(dic->textForKey("V"), "1");
    EXPECT_EQ(dic->textForKey("gold"), "2000");
    EXPECT_EQ(dic->textForKey("dia"), "10");
    EXPECT_EQ(dic->textForKey("gift"), "0");
    EXPECT_EQ(dic->textForKey("first"), "1");
    EXPECT_FALSE(dic->hasKey("missionIndex"));

    const Array* kings = dic->arrayForKey("KSA");
    ASSERT_EQ(kings->count(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(kings->dictionaryAtIndex(i)->textForKey("A"), i == 0 ? "1" : "0");

    std::vector<std::string> accessories(26, "0");
    // Positions 0, 1 and 11 are owned from the start. The array counts from zero, so they match
    // slot numbers 1, 2 and 12.
    accessories[0] = accessories[1] = accessories[11] = "1";
    EXPECT_EQ(texts(dic->arrayForKey("PAA")), accessories);
    std::vector<std::string> weapons(9, "0");
    weapons[0] = "1";
    EXPECT_EQ(texts(dic->arrayForKey("PWA")), weapons);

    const Array* items = dic->arrayForKey("itemStatusArray");
    ASSERT_EQ(items->count(), 14u);
    for (std::size_t i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        const Dictionary* item = items->dictionaryAtIndex(i);
        EXPECT_EQ(item->textForKey("isPurchased"), "0");
        // Items 0 to 4 and item 6 carry no level entry at all, as opposed to a level of "0".
        bool upgradable = i == 5 || i >= 7;
        EXPECT_EQ(item->hasKey("itemLevel"), upgradable);
        if (upgradable) {
            EXPECT_EQ(item->textForKey("itemLevel"), "0");
        }
    }
}

TEST(ProfileDefaultsTest, ANewPublicProfile) {
    auto dic = ProfileDefaults::publicDic(5);
    EXPECT_EQ(dic->textForKey("version"), "1");
    EXPECT_EQ(dic->textForKey("KI"), "0");
    const Dictionary* worn = dic->dictionaryForKey("AD");
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(worn->allKeys(), (std::vector<std::string>{"WW", "WT", "WG", "WH", "WC"}));
    for (const char* key : {"WW", "WT", "WG", "WH"}) EXPECT_EQ(worn->textForKey(key), "0");
    // The argument lands in WC unchanged, and no other slot is touched.
    EXPECT_EQ(worn->textForKey("WC"), "5");
    EXPECT_EQ(dic->dictionaryForKey("PD")->textForKey("WP"), "1");
    // No message entry exists until one is set, which is different from an empty message.
    EXPECT_FALSE(dic->hasKey("st_msg"));
}
