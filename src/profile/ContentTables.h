#pragma once

#include <string>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"

// The content dictionary ("config.plist") and the readers of its tables. The dictionary is set
// once the asset update has loaded it; until then every table reads as empty. Entries are plain
// dictionaries addressed by position; these readers only add the defaults and decoding rules
// the entries leave implicit.
class ContentTables {
public:
    // Reads a content file; a missing or unreadable file gives an empty dictionary and a log line.
    static RefPtr<Dictionary> loadFile(const std::string& path);

    // The content dictionary of this run (never null: empty until set).
    static Dictionary* config();
    static void setConfig(RefPtr<Dictionary> config);

    // Top-level tables of a content dictionary; an absent table reads as an empty array.
    static const Array* kings(const Dictionary* config = nullptr);
    static const Array* accessories(const Dictionary* config = nullptr);
    static const Array* weapons(const Dictionary* config = nullptr);
    static const Array* items(const Dictionary* config = nullptr);
    static const Array* playPurchases(const Dictionary* config = nullptr);
    static const Array* moneyShopPages(const Dictionary* config = nullptr);
    static const Array* assets(const Dictionary* config = nullptr);
    // Position 0 of "doctorArray"; an empty dictionary when absent.
    static const Dictionary* doctor(const Dictionary* config = nullptr);

    // A price code: up to 1000000 it is gold, above it the whole millions are diamonds.
    struct Price {
        bool inDiamonds = false;
        long long amount = 0;
        bool operator==(const Price&) const = default;
    };
    static Price decodePrice(long long priceCode);
    static Price priceOf(const Dictionary* entry);

    // Accessories: offered from "level" on (absent: always; negative: never).
    static bool isAccessoryOffered(const Dictionary* accessory, int playerLevel);
    // Colour accessories: "colorIndex", or 3 when absent or empty.
    static int accessoryColorIndex(const Dictionary* accessory);

    // Board animation of a play item, with the defaults of entries that leave them out.
    struct ItemAnimation {
        int frames = 9;
        float scale = 2.0f;
        float secondsPerFrame = 0.1f;
    };
    static ItemAnimation itemAnimation(const Dictionary* item);

    // In-play upgrade offers: whether the offer applies at the item's current level, and the
    // level the item has after buying it.
    static bool isPlayOfferAvailable(const Dictionary* offer, int currentLevel);
    static int playOfferResultLevel(const Dictionary* offer, int currentLevel);

    // Money-shop page: button name stems ("androidFileNameArray" preferred).
    static const Array* moneyShopButtonNames(const Dictionary* page);

private:
    static const Array* table(const Dictionary* config, const char* key);
};
