/*
 * Prepares a player with a chosen wallet for the tests of the room and its shops, and reads back
 * what the service stored about that player. The content is set up first, and a test may replace
 * it before it calls enter. Then enter writes the account and only afterwards goes home, because
 * the profile is loaded on the way there. The reading helpers look at the account itself and not
 * at the game's memory, so they show whether a change was really saved.
 */
#pragma once

#include <string>

#include "engine/core/JsonDictionaryConverter.h"
#include "engine/render/SpriteFrameCache.h"
#include "profile/JxCommonUtil.h"
#include "profile/ProfileDefaults.h"
#include "social/HomeFixture.h"
#include "social/RankingArt.h"

// Home reached against the real service, with a small content of kings, accessories and weapons
// (prices at the gold / diamond border, level-gated goods) drawn from the generated sheets.
class RoomFixture : public HomeFixture {
protected:
    // The base class comes first, since app() and the service used below belong to it.
    void SetUp() override {
        HomeFixture::SetUp();
        // Created before the sheets are loaded, because they are part of the generated art, and
        // kept until TearDown.
        art_ = std::make_unique<RankingArt>();
        for (const char* sheet : {"myRoom.plist", "myRoomShop.plist", "myRoomAnimation.plist", "common.plist", "play.plist"})
            SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet);
        app().setConfigDic(shopContent());
    }
    void TearDown() override {
        // Released before the base class takes down what it was built on.
        art_.reset();
        HomeFixture::TearDown();
    }

    // Numbers are written as text too, so one helper serves names, prices and powers alike.
    static RefPtr<Dictionary> entry(std::initializer_list<std::pair<const char*, const char*>> values) {
        auto d = Dictionary::create();
        for (auto [key, value] : values) d->setText(key, value);
        return d;
    }

    // Accessories 0 and 1 are a new player's own; 2 costs exactly a million honey, 3 one diamond.
    static RefPtr<Dictionary> shopContent(const char* kingAttack = "10") {
        // Builds on the base content, so the tables that home needs remain and only the three
        // below are set.
        auto config = HomeFixture::content();
        auto kings = Array::create();
        // The position in the array is the king's index, and the unlock flags in setWallet follow
        // the same order.
        kings->addObject(entry({{"imageName", "pandy"}, {"explainName", "character_info_board_of_pandy.png"},
                                {"price", "0"}, {"attackPower", kingAttack}, {"defencePower", "4"}}));
        kings->addObject(entry({{"imageName", "bori"}, {"explainName", "character_info_board_of_bori.png"},
                                {"price", "30"}, {"attackPower", kingAttack}, {"defencePower", "6"}}));
        kings->addObject(entry({{"imageName", "momo"}, {"explainName", "character_info_board_of_momo.png"},
                                {"price", "60"}, {"attackPower", kingAttack}, {"defencePower", "9"}}));
        config->setObject(kings, "KCA");
        auto accessories = Array::create();
        accessories->addObject(entry({{"imageName", "yellowcolor"}, {"category", "WC"}, {"power", "0"}, {"price", "0"}}));
        accessories->addObject(entry({{"imageName", "bowtie"}, {"category", "WT"}, {"power", "1"}, {"price", "0"}}));
        // Exactly 1000000 is still a honey price. Anything above counts as diamonds after a
        // million is taken off, so the ribbon's 1000001 means 1 diamond.
        accessories->addObject(entry({{"imageName", "redcolor"}, {"category", "WC"}, {"power", "1"}, {"price", "1000000"}}));
        accessories->addObject(entry({{"imageName", "ribbon"}, {"category", "WH"}, {"power", "1"}, {"price", "1000001"}}));
        accessories->addObject(entry({{"imageName", "roundglasses"}, {"category", "WG"}, {"power", "2"}, {"price", "1200"}}));
        accessories->addObject(
            entry({{"imageName", "cap"}, {"category", "WH"}, {"power", "2"}, {"price", "4000"}, {"level", "3"}}));
        accessories->addObject(
            entry({{"imageName", "tophat"}, {"category", "WH"}, {"power", "3"}, {"price", "100"}, {"level", "-1"}}));
        config->setObject(accessories, "accessoryArray");
        auto weapons = Array::create();
        weapons->addObject(entry({{"imageName", "stone_axe"}, {"category", "WP"}, {"power", "2"}, {"price", "0"}}));
        weapons->addObject(entry({{"imageName", "wooden_sword"}, {"category", "WP"}, {"power", "4"}, {"price", "3000"}}));
        // The strongest weapon, with a power of 12; it sets the weapon part of the highest attack
        // the room's gauge can show.
        weapons->addObject(entry({{"imageName", "hammer"}, {"category", "WP"}, {"power", "12"}, {"price", "5000000"}}));
        config->setObject(weapons, "weaponArray");
        return config;
    }

    // A stored player with this money; `kings` lists the unlocked kings ("1" / "0" each).
    void setWallet(int gold, int dia, const std::string& kings = "100") {
        auto privateDic = ProfileDefaults::privateDic();
        privateDic->setText("first", "0");
        privateDic->setInt("gold", gold);
        privateDic->setInt("dia", dia);
        auto unlocked = Array::create();
        // Any character other than '1' counts as locked, and the string's length decides how many
        // flags are stored: "110" unlocks kings 0 and 1 and locks 2.
        for (char c : kings) unlocked->addObject(entry({{"A", c == '1' ? "1" : "0"}}));
        privateDic->setObject(unlocked, "KSA");
        std::string text = JsonDictionaryConverter::toCompactJson(privateDic.get());
        ASSERT_TRUE(service_->runInTransaction([&](ServiceStore& store, long long now) {
            // The regeneration starts at the service's present time, so no waiting time has built
            // up that could add hearts to the 5.
            store.execute("UPDATE accounts SET private_data = ?, heart = 5, heart_regen_starts_at = ? WHERE kind = 0",
                          {text, now});
        }));
    }

    // Home, with the player's profile loaded.
    void enter(int gold, int dia, const std::string& kings = "100") {
        setWallet(gold, dia, kings);
        ASSERT_NE(reachHome(), nullptr);
        clearActions();
    }

    // Gives an empty string when no account matches. The column's name is joined into the
    // statement because SQL parameters can carry values but not names, so pass fixed names only.
    std::string storedColumn(const char* column) {
        std::string value;
        service_->runInTransaction([&](ServiceStore& store, long long) {
            for (const StoreRow& row : store.query(std::string("SELECT ") + column + " FROM accounts WHERE kind = 0"))
                value = row.text(0);
        });
        return value;
    }
    // A slot of the stored public data ("AD" accessories, "PD" weapon).
    int storedWorn(const char* group, const char* slot) {
        RefPtr<Dictionary> stored = JxCommonUtil::makePublicDic(storedColumn("public_data"));
        Dictionary* worn = stored ? stored->dictionaryForKey(group) : nullptr;
        return worn ? worn->intForKey(slot) : -1;
    }
    // Gives -1 when the stored text cannot be read as a dictionary, so a lost account does not
    // look like an empty purse.
    int storedMoney(const char* key) {
        RefPtr<Dictionary> stored = JsonDictionaryConverter::dictionaryFromJson(storedColumn("private_data"));
        return stored ? stored->intForKey(key) : -1;
    }
    std::unique_ptr<RankingArt> art_;
};
