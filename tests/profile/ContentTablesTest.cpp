/*
 * Checks how shop and offer rules are worked out from text-valued table entries, and how the
 * tables themselves are loaded. Most tests build one entry in memory with entry() and pass it
 * straight to a static ContentTables function, so they need no content. The last two work on the
 * configuration that setConfig installs for the accessors to read; it persists between calls, so
 * these tests set it to null where they depend on, or must leave behind, the unloaded state.
 */
#include <gtest/gtest.h>

#include "engine/core/String.h"
#include "engine/platform/FileUtils.h"
#include "profile/ContentTables.h"
#include "support/TempDirectory.h"

namespace {

// Stores numbers as text too, so the functions under test have to do the parsing and the handling
// of empty values.
RefPtr<Dictionary> entry(std::initializer_list<std::pair<const char*, const char*>> values) {
    auto dic = Dictionary::create();
    for (const auto& [key, value] : values) dic->setText(key, value);
    return dic;
}

} // namespace

TEST(ContentTablesTest, PricesUpToAMillionAreGoldAboveAreWholeMillionsOfDiamonds) {
    using P = ContentTables::Price;
    struct Case {
        long long code;
        P price;
    };
    // Exactly 1000000 is still gold, while 1000001 is already 1 diamond. Above the limit the code
    // is divided by 1000000 and the remainder dropped, so 5999999 costs 5 diamonds just as 5000000
    // does.
    const Case cases[] = {
        {3000, {false, 3000}}, {1000000, {false, 1000000}}, {5000000, {true, 5}}, {5999999, {true, 5}},
        {1000001, {true, 1}},  {0, {false, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ContentTables::decodePrice(c.code), c.price);
    }
    EXPECT_EQ(ContentTables::priceOf(entry({{"price", "5000000"}})), (P{true, 5}));
}

TEST(ContentTablesTest, AccessoryLevelAndColourDefaults) {
    struct Case {
        const char* level;  // null: absent
        int playerLevel;
        bool offered;
    };
    // An absent, empty or "0" level sets no limit, and "-1" withholds the accessory even at level
    // 500. Otherwise the player's level must reach the number: "10" is refused at 9 and offered at
    // 10.
    const Case cases[] = {
        {nullptr, 1, true}, {"", 1, true}, {"-1", 500, false}, {"10", 9, false}, {"10", 10, true}, {"0", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.level ? c.level : "absent") << " at " << c.playerLevel);
        auto accessory = entry({{"category", "WT"}});
        // A null level leaves the key out altogether, which is a different input from an empty
        // text.
        if (c.level) accessory->setText("level", c.level);
        EXPECT_EQ(ContentTables::isAccessoryOffered(accessory, c.playerLevel), c.offered);
    }
    EXPECT_EQ(ContentTables::accessoryColorIndex(entry({{"category", "WC"}})), 3);
    EXPECT_EQ(ContentTables::accessoryColorIndex(entry({{"category", "WC"}, {"colorIndex", ""}})), 3);
    EXPECT_EQ(ContentTables::accessoryColorIndex(entry({{"category", "WC"}, {"colorIndex", "1"}})), 1);
}

TEST(ContentTablesTest, ItemAnimationDefaults) {
    // None of the three animation keys is present here, so the results are the defaults; the
    // second entry overrides all three.
    auto plain = ContentTables::itemAnimation(entry({{"ani4Play", "fire"}}));
    EXPECT_EQ(plain.frames, 9);
    EXPECT_FLOAT_EQ(plain.scale, 2.0f);
    EXPECT_FLOAT_EQ(plain.secondsPerFrame, 0.1f);
    auto own = ContentTables::itemAnimation(entry({{"numberOfAni", "4"}, {"scale", "1.5"}, {"speed", "0.05"}}));
    EXPECT_EQ(own.frames, 4);
    EXPECT_FLOAT_EQ(own.scale, 1.5f);
    EXPECT_FLOAT_EQ(own.secondsPerFrame, 0.05f);
}

TEST(ContentTablesTest, PlayOfferLevels) {
    struct Case {
        const char* itemLevel;  // null: absent
        int current;
        bool available;
        int after;
    };
    // A positive itemLevel is the level the offer leads to, so "2" can be taken from 1 but not
    // from 2. With "-1" the offer raises the current level by one, 0 to 1 or 1 to 2, and is
    // refused at 2. Without a level the offer is available and the level stays as it is.
    const Case cases[] = {
        {nullptr, 1, true, 1}, {"2", 1, true, 2}, {"2", 2, false, 2}, {"-1", 0, true, 1},
        {"-1", 1, true, 2},    {"-1", 2, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.itemLevel ? c.itemLevel : "absent") << " from " << c.current);
        auto offer = entry({{"itemIndex", "7"}});
        if (c.itemLevel) offer->setText("itemLevel", c.itemLevel);
        EXPECT_EQ(ContentTables::isPlayOfferAvailable(offer, c.current), c.available);
        // The resulting level is checked for available offers alone; the last number of a refused
        // row is not compared.
        if (c.available) {
            EXPECT_EQ(ContentTables::playOfferResultLevel(offer, c.current), c.after);
        }
    }
}

TEST(ContentTablesTest, TablesReadAsEmptyUntilContentIsLoaded) {
    // With no configuration the accessors return empty containers rather than null, so callers can
    // count them without a check.
    ContentTables::setConfig(nullptr);
    EXPECT_EQ(ContentTables::kings()->count(), 0u);
    EXPECT_EQ(ContentTables::doctor()->count(), 0u);
    EXPECT_EQ(ContentTables::moneyShopButtonNames(nullptr)->count(), 0u);

    auto page = Dictionary::create();
    auto names = Array::create();
    names->addString("plain");
    page->setObject(names, "fileNameArray");
    EXPECT_EQ(ContentTables::moneyShopButtonNames(page)->textAtIndex(0), "plain");
    // Once the page has an Android list, it takes precedence over the plain one, which is still
    // present.
    auto android = Array::create();
    android->addString("android");
    page->setObject(android, "androidFileNameArray");
    EXPECT_EQ(ContentTables::moneyShopButtonNames(page)->textAtIndex(0), "android");
}

TEST(ContentTablesTest, LoadsTheContentFileAndSurvivesABadOne) {
    TempDirectory dir;
    std::string good = dir.file("config.plist");
    ASSERT_TRUE(FileUtils::writeText(good, R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>KCA</key><array><dict><key>imageName</key><string>king</string><key>price</key><integer>0</integer></dict></array>
<key>doctorArray</key><array><dict><key>energy</key><string>300</string></dict></array>
</dict></plist>)"));
    auto config = ContentTables::loadFile(good);
    // loadFile returns the parsed dictionary without installing it; the accessors see the content
    // after setConfig.
    ContentTables::setConfig(config);
    EXPECT_EQ(ContentTables::kings()->dictionaryAtIndex(0)->textForKey("imageName"), "king");
    EXPECT_EQ(ContentTables::doctor()->intForKey("energy"), 300);
    // The file has no weapons table, and a missing table reads as empty just like missing content.
    EXPECT_EQ(ContentTables::weapons()->count(), 0u);

    std::string bad = dir.file("broken.plist");
    // The text breaks off inside a key. Both this and an absent file must give an empty
    // dictionary, not null, since the result is dereferenced at once.
    ASSERT_TRUE(FileUtils::writeText(bad, "<plist><dict><key>KCA"));
    EXPECT_EQ(ContentTables::loadFile(bad)->count(), 0u);
    EXPECT_EQ(ContentTables::loadFile(dir.file("absent.plist"))->count(), 0u);
    ContentTables::setConfig(nullptr);
}
