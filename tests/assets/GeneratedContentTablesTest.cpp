/*
 * Checks the game's content tables for order, size, prices and powers, and checks that the picture
 * names built from their entries exist in some sheet. The fixture reloads the content file and the
 * frame index before each test, and the tests then combine names from the tables with fixed
 * prefixes and suffixes and look them up in that index. The lookups concern names only; sizes and
 * pixels play no part. Many rules depend on the position of an entry, so reordering a table can
 * fail a test even if its contents stay the same.
 */
#include <gtest/gtest.h>

#include "AssetTree.h"
#include "engine/core/Array.h"

using namespace asset_tree;

namespace {

class GeneratedContentTables : public ::testing::Test {
protected:
    void SetUp() override {
        config = PropertyList::dictionaryFromFile(serverDir() + "config.plist");
        // A fatal failure here keeps the test body from running, so the helpers below can use
        // config without checking it.
        ASSERT_TRUE(config);
        frames = allFrames();
    }
    // The table helpers do not check for a missing key. A test that cannot rely on the key being
    // there has to compare the result with null first.
    Array* table(const std::string& key) const { return config->arrayForKey(key); }
    Dictionary* entry(const std::string& key, size_t i) const { return table(key)->dictionaryAtIndex(i); }
    bool hasFrame(const std::string& name) const { return frames.count(name) != 0; }
    // Frames count from 1 with two digits: "melt_red_ani" with count 9 needs melt_red_ani_01.png
    // to melt_red_ani_09.png. A missing one is reported by name and the rest are still checked; a
    // count of 0 checks nothing.
    void expectAnimation(const std::string& stem, int count) const {
        for (int i = 1; i <= count; ++i) {
            char name[160];
            std::snprintf(name, sizeof name, "%s_%02d.png", stem.c_str(), i);
            EXPECT_TRUE(hasFrame(name)) << name;
        }
    }

    RefPtr<Dictionary> config;
    std::map<std::string, std::string> frames;
};

const char* const kColours[] = {"red", "green", "blue", "yellow", "gray", "purple"};

}  // namespace

TEST_F(GeneratedContentTables, TopLevelTablesComeInTheirOrderWithTheSizesOfANewProfile) {
    const std::vector<std::string> order = {"KCA", "accessoryArray", "weaponArray", "itemArray", "doctorArray",
                                            "playPurchaseArray", "moneyShopValueArray", "assets"};
    // Vectors are compared, so the order of the keys matters as well as their presence, and an
    // added table fails too.
    EXPECT_EQ(config->allKeys(), order);
    const std::vector<std::pair<std::string, size_t>> sizes = {
        {"KCA", 4}, {"accessoryArray", 26}, {"weaponArray", 9}, {"itemArray", 14}, {"moneyShopValueArray", 3}};
    // Exact counts, unlike the minimums below for the tables that may grow.
    for (const auto& [key, size] : sizes) {
        ASSERT_NE(table(key), nullptr) << key;
        EXPECT_EQ(table(key)->count(), size) << key;
    }
    EXPECT_GE(table("doctorArray")->count(), 1u);
    EXPECT_GE(table("playPurchaseArray")->count(), 2u);
}

TEST_F(GeneratedContentTables, KingsGetStrongerAndDearerAndHaveTheirPictures) {
    for (size_t i = 0; i < table("KCA")->count(); ++i) {
        Dictionary* king = entry("KCA", i);
        const std::string name = king->textForKey("imageName");
        // The first king has no predecessor. From the second on, price and both powers must rise
        // strictly, so equal neighbours fail.
        if (i > 0) {
            EXPECT_GT(king->intForKey("price"), entry("KCA", i - 1)->intForKey("price")) << name;
            EXPECT_GT(king->intForKey("attackPower"), entry("KCA", i - 1)->intForKey("attackPower")) << name;
            EXPECT_GT(king->intForKey("defencePower"), entry("KCA", i - 1)->intForKey("defencePower")) << name;
        }
        for (const char* colour : kColours) EXPECT_TRUE(hasFrame("play_" + name + "_" + colour + ".png")) << name;
        // explainName already holds the full frame name, while imageName is only a part to build
        // names from.
        EXPECT_TRUE(hasFrame(king->textForKey("explainName"))) << name;
        EXPECT_TRUE(hasFrame("character_" + name + "_at_shopboard.png")) << name;
        expectAnimation(name + "_absorb_particles", 5);
    }
    EXPECT_EQ(entry("KCA", 0)->intForKey("price"), 0) << "the first king is everyone's";
}

TEST_F(GeneratedContentTables, AccessoriesFillTheFiveSlotsAndAreDrawnOnEveryKing) {
    std::map<std::string, int> slots;
    std::set<int> colours;
    for (size_t i = 0; i < table("accessoryArray")->count(); ++i) {
        Dictionary* a = entry("accessoryArray", i);
        const std::string category = a->textForKey("category"), name = a->textForKey("imageName");
        ++slots[category];
        // Entries of this category carry a colour number, gathered here so that the full range can
        // be checked after the loop.
        if (category == "WC") {
            ASSERT_TRUE(a->hasKey("colorIndex")) << name;
            colours.insert(a->intForKey("colorIndex"));
        }
        for (size_t k = 0; k < table("KCA")->count(); ++k) {
            const std::string king = entry("KCA", k)->textForKey("imageName");
            EXPECT_TRUE(hasFrame("wear_" + name + "_" + king + ".png")) << name << " on " << king;
            // Entries of category WC need only the wear_ picture; the others also need one for
            // play on each king.
            if (category != "WC") {
                EXPECT_TRUE(hasFrame("play_" + name + "_" + king + ".png")) << name << " on " << king;
            }
        }
    }
    // This must come before the loop below, because slots[slot] adds a missing category with a
    // count of 0. Five categories in total, with each of the five names present, leaves no room
    // for an unknown one.
    EXPECT_EQ(slots.size(), 5u);
    for (const char* slot : {"WW", "WT", "WG", "WH", "WC"}) EXPECT_GE(slots[slot], 1) << slot;
    EXPECT_EQ(colours, (std::set<int>{0, 1, 2, 3, 4, 5})) << "every colour kind can be worn";
    for (size_t i = 0; i < table("accessoryArray")->count(); ++i) {  // the shop's list and buy board
        Dictionary* a = entry("accessoryArray", i);
        const std::string name = a->textForKey("imageName");
        // The power is part of a picture name, so a new value needs its own picture: a power of 10
        // asks for defense_plus_10.png.
        for (const std::string& frame : {name + ".png", name + "_title.png", "buy_accessory_" + name + ".png",
                                         "defense_plus_" + a->textForKey("power") + ".png"})
            EXPECT_TRUE(hasFrame(frame)) << frame;
    }
    EXPECT_TRUE(hasFrame("wear_yellowcolor_pandy.png")) << "the default body picture";
    EXPECT_TRUE(hasFrame("wear_null.png"));
}

TEST_F(GeneratedContentTables, WeaponsCoverEveryAttackKindWithRisingPower) {
    std::set<std::string> types;
    for (size_t i = 0; i < table("weaponArray")->count(); ++i) {
        Dictionary* w = entry("weaponArray", i);
        types.insert(w->textForKey("type"));
        EXPECT_EQ(w->textForKey("category"), "WP");
        // Power has to rise strictly along the table, so a weapon must be inserted at the place
        // its power gives it.
        if (i > 0) {
            EXPECT_GT(w->intForKey("power"), entry("weaponArray", i - 1)->intForKey("power"));
        }
        EXPECT_TRUE(hasFrame("weapon_" + w->textForKey("imageName") + ".png"));
        const std::string name = w->textForKey("imageName");
        for (const std::string& frame : {name + "_on_display.png", name + ".png", name + "_title.png",
                                         "buy_weapon_" + name + ".png", "attack_plus_" + w->textForKey("power") + ".png"})
            EXPECT_TRUE(hasFrame(frame)) << frame;
    }
    // Each kind must occur at least once, and a kind outside these four fails as well.
    EXPECT_EQ(types, (std::set<std::string>{"spin", "move", "beam", "none"}));
    EXPECT_EQ(entry("weaponArray", 0)->textForKey("imageName"), "stone_axe");
}

TEST_F(GeneratedContentTables, ItemsOnTheBoardHaveTheirAnimationsAndSelectableItemsTheirTiles) {
    // Item 0 is left out of these checks.
    for (size_t i = 1; i < table("itemArray")->count(); ++i) {
        Dictionary* item = entry("itemArray", i);
        const std::string ani = item->textForKey("ani4Play");
        const bool onBoard = !ani.empty();
        // Works both ways: items 10, 11 and 13 must have no play animation, and the others from 1
        // on must have one.
        EXPECT_EQ(onBoard, i != 10 && i != 11 && i != 13) << "item " << i;
        if (onBoard) {
            // An item without its own frame count is expected to have 9 frames.
            expectAnimation(ani, item->hasKey("numberOfAni") ? item->intForKey("numberOfAni") : 9);
            EXPECT_TRUE(hasFrame(item->textForKey("image4Play") + ".png")) << "item " << i;
        }
        // From index 7 on, items also need the two tile pictures used for selecting them.
        if (i >= 7) {
            const std::string stem = item->textForKey("image4Select");
            EXPECT_TRUE(hasFrame(stem + "_item_01.png") && hasFrame(stem + "_item_02.png")) << stem;
            // Equal prices are allowed here, unlike in the king table.
            EXPECT_LE(item->intForKey("upgrade1price"), item->intForKey("upgrade2price")) << stem;
            // The upgrade and unlock pictures are needed unless the item has both a negative
            // unlock price and no positive first upgrade price: -1 with 0 skips them, while -1
            // with 500 or 0 with 0 requires them.
            if (item->intForKey("unlockPrice") >= 0 || item->intForKey("upgrade1price") > 0) {
                EXPECT_TRUE(hasFrame(stem + "_1_to_2_upgrade_words.png") && hasFrame(stem + "_2_to_3_upgrade_words.png")) << stem;
                EXPECT_TRUE(hasFrame(stem + "_item_explain.png") && hasFrame("unlock_" + stem + "_item.png")) << stem;
            }
        }
    }
    for (const char* colour : kColours) {  // items 2 and 5 are drawn per colour by the board
        expectAnimation(std::string("melt_") + colour + "_ani", 9);
        expectAnimation(std::string("thunder_item_") + colour + "_ani", 9);
    }
}

TEST_F(GeneratedContentTables, DoctorOffersAndMoneyShopAreComplete) {
    Dictionary* doctor = entry("doctorArray", 0);
    EXPECT_GT(doctor->intForKey("energy"), 0);
    EXPECT_GT(doctor->intForKey("power"), 0);
    EXPECT_GT(doctor->intForKey("point"), 0);

    Array* offers = table("playPurchaseArray");
    for (size_t i = 0; i < offers->count(); ++i) {
        Dictionary* offer = offers->dictionaryAtIndex(i);
        EXPECT_GT(offer->intForKey("price"), 0);
        EXPECT_TRUE(hasFrame(offer->textForKey("contents") + ".png")) << offer->textForKey("contents");
        EXPECT_TRUE(hasFrame(offer->textForKey("button") + "_01.png")) << offer->textForKey("button");
        // yesAlert includes its extension, whereas contents and button are stems that get theirs
        // here.
        EXPECT_TRUE(hasFrame(offer->textForKey("yesAlert"))) << offer->textForKey("yesAlert");
        // The animation is optional, but an offer that names one must also give its number of
        // frames.
        if (offer->hasKey("animation")) expectAnimation(offer->textForKey("animation"), offer->intForKey("noOfAnimation"));
    }
    // The position is fixed: this offer has to stay last when others are added.
    EXPECT_EQ(offers->dictionaryAtIndex(offers->count() - 1)->textForKey("contents"), "time_release_item_bm_board");

    // The page index decides what is sold: 0 gold, 1 heart, 2 dia.
    const std::vector<std::string> got = {"gold", "heart", "dia"};
    for (size_t page = 0; page < 3; ++page) {
        Dictionary* shop = entry("moneyShopValueArray", page);
        EXPECT_EQ(shop->textForKey("gotKey"), got[page]);
        EXPECT_TRUE(hasFrame("shop_board_" + shop->textForKey("title") + "_title.png"));
        ASSERT_NE(shop->arrayForKey("androidFileNameArray"), nullptr);
        // Fatal, because the loop below reads indexes 0 to 4 of the three parallel arrays, where
        // index k describes one button, what it gives and what it costs.
        ASSERT_EQ(shop->arrayForKey("androidFileNameArray")->count(), 5u);
        ASSERT_EQ(shop->arrayForKey("gotValueArray")->count(), 5u);
        ASSERT_EQ(shop->arrayForKey("losedValueArray")->count(), 5u);
        for (size_t k = 0; k < 5; ++k) {
            const std::string stem = shop->arrayForKey("androidFileNameArray")->textAtIndex(k);
            EXPECT_TRUE(hasFrame(stem + "_button_01.png") && hasFrame(stem + "_button_02.png")) << stem;
            // A dearer button must also give more, so both arrays rise strictly from the second
            // entry on.
            if (k > 0) {
                EXPECT_GT(shop->arrayForKey("gotValueArray")->intAtIndex(k), shop->arrayForKey("gotValueArray")->intAtIndex(k - 1));
                EXPECT_GT(shop->arrayForKey("losedValueArray")->intAtIndex(k), shop->arrayForKey("losedValueArray")->intAtIndex(k - 1));
            }
        }
    }
    EXPECT_EQ(entry("moneyShopValueArray", 2)->textForKey("losedKey"), "") << "diamonds are paid through the store";
}

TEST_F(GeneratedContentTables, MissionsHaveTheirReelRowsAndRewardPlates) {
    for (const char* name : {"20combo", "40combo", "60combo", "100000point", "200000point", "300000point"}) {
        EXPECT_TRUE(hasFrame(std::string("mission_") + name + ".png")) << name;
        EXPECT_TRUE(hasFrame(std::string("mission_") + name + "_reward.png")) << name;
    }
}
