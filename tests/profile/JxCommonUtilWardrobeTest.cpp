/*
 * Checks how the worn items, the purchases and the content tables combine into pictures, powers
 * and colours. Each test starts from a new profile over a small fixed content, changes slots or
 * purchases, and reads the outcome through JxCommonUtil. Two ways of counting meet here: worn
 * slots hold numbers from one, with 0 for nothing, while purchase and content calls take positions
 * from zero. The player's own pictures also need ownership, whereas pictures made from a public
 * dictionary do not.
 */
#include <gtest/gtest.h>

#include "bridge/BridgeFixture.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Sprite.h"
#include "profile/JxCommonUtil.h"
#include "profile/ProfileDefaults.h"

namespace {

// Every value is stored as text, numbers included, so the helpers have to convert powers and
// indexes themselves.
RefPtr<Dictionary> entry(std::initializer_list<std::pair<const char*, const char*>> values) {
    auto dic = Dictionary::create();
    for (const auto& [key, value] : values) dic->setText(key, value);
    return dic;
}

RefPtr<Array> table(std::initializer_list<RefPtr<Dictionary>> entries) {
    auto array = Array::create();
    for (const auto& item : entries) array->addObject(item);
    return array;
}

// Three kings; accessories with two hats of equal power, a colour without "colorIndex" and
// glasses of negative power; three weapons.
RefPtr<Dictionary> wardrobeContent() {
    auto config = Dictionary::create();
    // Kings are addressed by position from zero: bear 0, cat 1, owl 2. Attack and defence both
    // rise along the list, so the last king is also the strongest.
    config->setObject(table({entry({{"imageName", "bear"}, {"attackPower", "10"}, {"defencePower", "20"}}),
                             entry({{"imageName", "cat"}, {"attackPower", "11"}, {"defencePower", "21"}}),
                             entry({{"imageName", "owl"}, {"attackPower", "30"}, {"defencePower", "40"}})}),
                      "KCA");
    // Position decides the number a slot holds: wing 1, tie 2, red 3, blue 4, hat 5, crown 6,
    // glass 7. Inserting an entry in the middle shifts the numbers used by the tests below.
    config->setObject(table({entry({{"category", "WW"}, {"imageName", "wing"}, {"power", "2"}}),
                             entry({{"category", "WT"}, {"imageName", "tie"}, {"power", "1"}}),
                             entry({{"category", "WC"}, {"imageName", "red"}, {"power", "0"}, {"colorIndex", "1"}}),
                             entry({{"category", "WC"}, {"imageName", "blue"}, {"power", "3"}, {"colorIndex", ""}}),
                             entry({{"category", "WH"}, {"imageName", "hat"}, {"power", "5"}}),
                             entry({{"category", "WH"}, {"imageName", "crown"}, {"power", "5"}}),
                             entry({{"category", "WG"}, {"imageName", "glass"}, {"power", "-1"}})}),
                      "accessoryArray");
    // In the WP slot the stone axe is 1, the sword 2 and the bow 3.
    config->setObject(table({entry({{"category", "WP"}, {"imageName", "stone_axe"}, {"power", "3"}, {"type", "spin"}}),
                             entry({{"category", "WP"}, {"imageName", "sword"}, {"power", "7"}, {"type", "beam"}}),
                             entry({{"category", "WP"}, {"imageName", "bow"}, {"power", "4"}, {"type", "move"}})}),
                      "weaponArray");
    return config;
}

class WardrobeTest : public BridgeFixture {
protected:
    // The content has to be set before the public profile is made, because the default colour
    // number is looked up in it; here that is 3, the red accessory.
    void SetUp() override {
        BridgeFixture::SetUp();
        ContentTables::setConfig(wardrobeContent());
        user().privateDic = ProfileDefaults::privateDic();
        user().publicDic = ProfileDefaults::publicDic(JxCommonUtil::getDefaultWearColorIndex());
    }
    static GameUserInfo& user() { return GameUserInfo::getInstance(); }
    // Gives the live dictionary inside the profile, so a test can write raw slot text past the
    // setters. It needs publicDic to be set.
    static Dictionary* worn() { return user().publicDic->dictionaryForKey("AD"); }
    static Array* purchasedAccessories() { return user().privateDic->arrayForKey("PAA"); }
};

} // namespace

TEST_F(WardrobeTest, NewPlayerCarriesTheFirstWeaponAndShowsIt) {
    // The carried weapon is number 1, yet isWearedWeapon below asks for the same weapon by
    // position 0.
    EXPECT_EQ(JxCommonUtil::getIndexOfSelectedWeapon(), 1);
    EXPECT_EQ(JxCommonUtil::getWeaponDic()->textForKey("imageName"), "stone_axe");
    EXPECT_EQ(JxCommonUtil::weaponPictureName("WP"), "stone_axe_on_display.png");
    EXPECT_TRUE(JxCommonUtil::isWearedWeapon(0));
    // Stone axe 3 plus bear 10.
    EXPECT_EQ(JxCommonUtil::getCurrentAttackPower(), 3 + 10);
    EXPECT_EQ(JxCommonUtil::getKingName(), "bear");
}

// The try-on: worn but not bought shows on the try-on picture and in the try-on sum only.
TEST_F(WardrobeTest, TryOnCountsOnlyWhereTryOnsAreShown) {
    JxCommonUtil::setWearedAccessory("WH", 5);
    // Slot number 5 is the hat at position 4, so the setter and the queries differ by one.
    EXPECT_TRUE(JxCommonUtil::isWearedAccessory(4));
    EXPECT_FALSE(JxCommonUtil::isPurchasedAccessory(4));
    EXPECT_EQ(JxCommonUtil::accessoryPictureName("WH"), "wear_null.png");
    EXPECT_EQ(JxCommonUtil::accessoryPlayPictureName("WH"), "wear_null.png");
    EXPECT_EQ(JxCommonUtil::accessoryPictureNameFromPublicDic(user().publicDic, "WH"), "wear_hat_bear.png");
    // The flag asks for owned items only: with false the tried-on hat adds its 5, with true it
    // adds nothing and just the bear's 20 remains.
    EXPECT_EQ(JxCommonUtil::getSumOfAccessoryDefencePower(false), 5);
    EXPECT_EQ(JxCommonUtil::getSumOfAccessoryDefencePower(true), 0);
    EXPECT_EQ(JxCommonUtil::getCurrentDefencePower(false), 5 + 20);
    EXPECT_EQ(JxCommonUtil::getCurrentDefencePower(true), 20);

    // Buying alone is enough for the hat to show and count, since the slot already holds it.
    ASSERT_TRUE(JxCommonUtil::purchaseAccessory(4));
    EXPECT_EQ(JxCommonUtil::accessoryPictureName("WH"), "wear_hat_bear.png");
    EXPECT_EQ(JxCommonUtil::accessoryPlayPictureName("WH"), "play_hat_bear.png");
    EXPECT_EQ(JxCommonUtil::getCurrentDefencePower(true), 5 + 20);
}

TEST_F(WardrobeTest, IsWornExactlyWhenTheSlotHoldsItsNumber) {
    // 4 and 6 are the neighbours of the hat's number 5, which catches a count that is off by one;
    // the empty text must match nothing.
    for (const char* held : {"0", "4", "5", "6", ""}) {
        worn()->setText("WH", held);
        EXPECT_EQ(JxCommonUtil::isWearedAccessory(4), std::string(held) == "5") << held;
    }
    // Adding one to position -1 gives 0, the mark of an empty slot, so it must be refused and not
    // matched against one. Position 7 is just past the seven accessories.
    EXPECT_FALSE(JxCommonUtil::isWearedAccessory(-1));
    EXPECT_FALSE(JxCommonUtil::isWearedAccessory(7));
}

TEST_F(WardrobeTest, KingColourIndexFromTheWornColourAccessory) {
    struct Case {
        const char* wc;
        int colour;
    } cases[] = {
        {"3", 1},    // the red accessory's "colorIndex"
        {"0", 3},    // nothing worn
        {"", 3},     // empty
        {"4", 3},    // a colour accessory with an empty "colorIndex"
        {"99", 3},   // past the content
        {"-2", 3},   // not a number of the content
    };
    EXPECT_EQ(JxCommonUtil::getKingColorIndex(), 1) << "a new player wears the first colour accessory";
    for (const auto& c : cases) {
        worn()->setText("WC", c.wc);
        EXPECT_EQ(JxCommonUtil::getKingColorIndex(), c.colour) << c.wc;
    }
    // A missing slot and, below, a missing public profile take the same fallback as an empty slot.
    // worn() cannot be used once publicDic is null.
    worn()->removeObjectForKey("WC");
    EXPECT_EQ(JxCommonUtil::getKingColorIndex(), 3);
    user().publicDic = nullptr;
    EXPECT_EQ(JxCommonUtil::getKingColorIndex(), 3);
}

TEST_F(WardrobeTest, PowersSummedWithAndWithoutTryOns) {
    // King 1 is the cat, with attack 11 and defence 21, which the sums below add.
    JxCommonUtil::setKingIndex(1);
    JxCommonUtil::setWearedAccessory("WW", 1);  // owned, 2
    JxCommonUtil::setWearedAccessory("WT", 2);  // owned, 1
    JxCommonUtil::setWearedAccessory("WC", 4);  // try-on, 3
    JxCommonUtil::setWearedAccessory("WH", 6);  // try-on, 5
    JxCommonUtil::setWearedAccessory("WG", 0);
    // A new profile owns positions 0 and 1, so wing 2 and tie 1 give 3. The try-ons blue 3 and hat
    // 5 raise that to 11.
    EXPECT_EQ(JxCommonUtil::getSumOfAccessoryDefencePower(true), 3);
    EXPECT_EQ(JxCommonUtil::getSumOfAccessoryDefencePower(false), 11);
    EXPECT_EQ(JxCommonUtil::getCurrentDefencePower(true), 3 + 21);
    EXPECT_EQ(JxCommonUtil::getCurrentDefencePower(false), 11 + 21);

    // Category maxima: WW 2, WT 1, WC 3, WH 5 (the first of two equal hats), WG nothing;
    // plus the last king's defence.
    EXPECT_EQ(JxCommonUtil::getMaxDefencePower(), 2 + 1 + 3 + 5 + 40);
    // The sword's 7 is the highest weapon power, and 30 is the owl's attack; neither has to be
    // owned or selected.
    EXPECT_EQ(JxCommonUtil::getMaxAttackPower(), 7 + 30);

    // The attack counts the carried weapon whether owned or not; the board's weapon must be owned.
    JxCommonUtil::setIndexOfSelectedWeapon(2);
    // Number 2 is the sword, not yet owned: its 7 counts beside the cat's 11, while getWeaponDic
    // stays with the first weapon until the purchase.
    EXPECT_EQ(JxCommonUtil::getCurrentAttackPower(), 7 + 11);
    EXPECT_EQ(JxCommonUtil::getWeaponDic()->textForKey("imageName"), "stone_axe");
    EXPECT_EQ(JxCommonUtil::weaponPictureName("WP"), "wear_null.png");
    // The public dictionary carries no purchases, so the same unowned sword is shown here although
    // the player's own picture is the empty one.
    EXPECT_EQ(JxCommonUtil::weaponPictureNameFromPublicDic(user().publicDic, "WP"), "sword_on_display.png");
    // Takes position 1 for slot number 2; from here the board's weapon follows the selection.
    ASSERT_TRUE(JxCommonUtil::purchaseWeapon(1));
    EXPECT_EQ(JxCommonUtil::getWeaponDic()->textForKey("type"), "beam");
}

// Numbers past the content or the profile's arrays are not owned, add no power and read nothing
// outside an array.
TEST_F(WardrobeTest, IndexesOutsideTheArraysAreBounded) {
    // The setters take these numbers as they come, so the bounds have to hold in each reader.
    JxCommonUtil::setKingIndex(7);
    JxCommonUtil::setIndexOfSelectedWeapon(42);
    JxCommonUtil::setWearedAccessory("WW", 30);
    JxCommonUtil::setWearedAccessory("WH", -3);
    EXPECT_EQ(JxCommonUtil::getKingName(), "");
    EXPECT_EQ(JxCommonUtil::getCurrentAttackPower(), 0);
    EXPECT_EQ(JxCommonUtil::getCurrentDefencePower(false), 0);
    // A weapon number past the content falls back to the first weapon, while an accessory number
    // past it shows the empty picture.
    EXPECT_EQ(JxCommonUtil::getWeaponDic()->textForKey("imageName"), "stone_axe");
    EXPECT_EQ(JxCommonUtil::weaponPictureNameFromPublicDic(user().publicDic, "WP"), "stone_axe_on_display.png");
    EXPECT_EQ(JxCommonUtil::accessoryPictureNameFromPublicDic(user().publicDic, "WW"), "wear_null.png");
    // The new profile has 26 accessory entries, so 26 is the first position past them.
    EXPECT_FALSE(JxCommonUtil::isPurchasedAccessory(26));
    EXPECT_FALSE(JxCommonUtil::isPurchasedWeapon(-1));
    EXPECT_FALSE(JxCommonUtil::isActiveKing(4));
    // Position 3 exists among the profile's four kings but not among the content's three, so the
    // content's bound decides.
    EXPECT_FALSE(JxCommonUtil::activeIndexedKing(3)) << "no such king in the content";
    // Position 7 would fit the profile's 26 entries but is past the content's seven accessories;
    // the purchase is refused and the array keeps its size.
    EXPECT_FALSE(JxCommonUtil::purchaseAccessory(7));
    EXPECT_EQ(purchasedAccessories()->count(), 26u);

    // A profile shorter than the content: the missing purchases read as not owned, and a purchase
    // there grows the array instead of being lost.
    user().privateDic->setObject(table({}), "KSA");
    // The test keeps its own reference to the array it puts in the profile, so the growth below
    // can be seen directly.
    auto shortPurchases = Array::create();
    shortPurchases->addString("1");
    user().privateDic->setObject(shortPurchases, "PAA");
    JxCommonUtil::setWearedAccessory("WH", 5);
    EXPECT_EQ(JxCommonUtil::getSumOfAccessoryDefencePower(true), 0);
    ASSERT_TRUE(JxCommonUtil::purchaseAccessory(4));
    // Buying position 4 extends one entry to five, 1 0 0 0 1, with the gap filled as not owned.
    EXPECT_EQ(shortPurchases->count(), 5u);
    EXPECT_EQ(shortPurchases->textAtIndex(3), "0");
    EXPECT_EQ(JxCommonUtil::getSumOfAccessoryDefencePower(true), 5);
    ASSERT_TRUE(JxCommonUtil::activeIndexedKing(2));
    // The king list started empty, and making king 2 available must not make the ones before it
    // available too.
    EXPECT_FALSE(JxCommonUtil::isActiveKing(1));
    EXPECT_TRUE(JxCommonUtil::isActiveKing(2));
}

TEST_F(WardrobeTest, KingsBecomeAvailable) {
    EXPECT_TRUE(JxCommonUtil::isActiveKing(0));
    EXPECT_FALSE(JxCommonUtil::isActiveKing(1));
    EXPECT_TRUE(JxCommonUtil::activeIndexedKing(1));
    EXPECT_TRUE(JxCommonUtil::isActiveKing(1));
    // Without a private profile not even the first king is available, and the attempt to change
    // that reports false.
    user().privateDic = nullptr;
    EXPECT_FALSE(JxCommonUtil::isActiveKing(0));
    EXPECT_FALSE(JxCommonUtil::activeIndexedKing(0));
}

TEST_F(WardrobeTest, FriendsPicturesIgnoreOwnershipAndFallBackWithoutAWeapon) {
    // The fields set KI to 2, WH to 6 and WP to 0, that is the owl wearing the crown and carrying
    // no weapon. No weapon is still drawn as the first one.
    RefPtr<Dictionary> friendDic = JxCommonUtil::makePublicDic("AD|1|2|0|0|0|6|0|0||");
    ASSERT_NE(friendDic, nullptr);
    EXPECT_EQ(JxCommonUtil::accessoryPictureNameFromPublicDic(friendDic, "WH"), "wear_crown_owl.png");
    EXPECT_EQ(JxCommonUtil::accessoryPictureNameFromPublicDic(friendDic, "WW"), "wear_null.png");
    EXPECT_EQ(JxCommonUtil::weaponPictureNameFromPublicDic(friendDic, "WP"), "stone_axe_on_display.png");
    EXPECT_EQ(JxCommonUtil::accessoryPictureNameFromPublicDic(nullptr, "WH"), "wear_null.png");

    RefPtr<SpriteFrame> frame = JxCommonUtil::makeAccessoryFrameFromPublicDic(friendDic, "WH");
    EXPECT_NE(frame, nullptr) << "a missing picture still gives a frame (the placeholder)";
    RefPtr<Sprite> sprite = JxCommonUtil::makeAccessory("WW");
    ASSERT_NE(sprite, nullptr);
    // makeAccessory reads the player's own profile, where WW is empty, so it asks for the empty
    // picture by name; the sprite exists although that picture was not found.
    EXPECT_EQ(sprite->missingName(), "wear_null.png");
}
