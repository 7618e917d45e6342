/*
 * Builds a new player's two dictionaries from fixed counts and short lists of starting
 * possessions. Each call creates new containers, so a profile can be changed without touching the
 * next one. Flags, amounts and levels are stored as text, "0" or "1" for a flag, and the worn
 * colour is the one value set as an integer.
 */
#include "profile/ProfileDefaults.h"

#include <algorithm>
#include <array>

#include "engine/core/Array.h"
#include "engine/core/String.h"

namespace {

// Accessories every new player owns, and the items that can be upgraded.
constexpr std::array kStarterAccessories = {0, 1, 11};
// Positions 0 to 4 and 6 of the 14 items are absent here, so their entries get no "itemLevel" key
// at all.
constexpr std::array kUpgradableItems = {5, 7, 8, 9, 10, 11, 12, 13};

template <std::size_t N>
bool contains(const std::array<int, N>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// isSet receives the 0-based position and decides whether that entry reads "1".
RefPtr<Array> flags(int count, auto isSet) {
    auto array = Array::createWithCapacity(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) array->addString(isSet(i) ? "1" : "0");
    return array;
}

} // namespace

RefPtr<Dictionary> ProfileDefaults::privateDic() {
    auto dic = Dictionary::create();
    dic->setText("V", kFormatVersion);

    auto kings = Array::createWithCapacity(kKingCount);
    for (int i = 0; i < kKingCount; ++i) {
        auto king = Dictionary::create();
        // The first king alone starts with "1", which agrees with "KI" "0" in publicDic.
        king->setText("A", i == 0 ? "1" : "0");
        kings->addObject(king);
    }
    dic->setObject(kings, "KSA");
    dic->setObject(flags(kAccessoryCount, [](int i) { return contains(kStarterAccessories, i); }), "PAA");
    // Position 0 is the owned weapon; publicDic names the same one as "WP" "1", because worn
    // numbers are 1-based and ownership arrays 0-based.
    dic->setObject(flags(kWeaponCount, [](int i) { return i == 0; }), "PWA");
    dic->setText("dia", "10");
    dic->setText("gold", "2000");
    dic->setText("gift", "0");

    auto items = Array::createWithCapacity(kItemCount);
    for (int i = 0; i < kItemCount; ++i) {
        auto item = Dictionary::create();
        item->setText("isPurchased", "0");
        if (contains(kUpgradableItems, i)) item->setText("itemLevel", "0");
        items->addObject(item);
    }
    dic->setObject(items, "itemStatusArray");
    dic->setText("first", "1");
    return dic;
}

RefPtr<Dictionary> ProfileDefaults::publicDic(int colorIndex) {
    auto dic = Dictionary::create();
    dic->setText("version", kFormatVersion);
    dic->setText("KI", "0");
    auto worn = Dictionary::create();
    for (const char* category : {"WW", "WT", "WG", "WH"}) worn->setText(category, "0");
    // colorIndex is already a 1-based number, so it is stored unchanged.
    worn->setInt("WC", colorIndex);
    dic->setObject(worn, "AD");
    auto carried = Dictionary::create();
    carried->setText("WP", "1");
    dic->setObject(carried, "PD");
    return dic;
}
