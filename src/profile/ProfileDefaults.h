#pragma once

#include "engine/core/Dictionary.h"

// The profile of a new player: the private dictionary (money, kings, purchases, items) and the
// public dictionary (king, worn accessories, weapon).
class ProfileDefaults {
public:
    static constexpr int kKingCount = 4;
    static constexpr int kAccessoryCount = 26;
    static constexpr int kWeaponCount = 9;
    static constexpr int kItemCount = 14;
    // The only format version of both dictionaries ("V" private, "version" public) that is loaded.
    static constexpr const char* kFormatVersion = "1";

    // Keys in the order V, KSA, PAA, PWA, dia, gold, gift, itemStatusArray, first.
    static RefPtr<Dictionary> privateDic();
    // "version" "1", "KI" "0", "AD" with every category "0" but "WC" = colorIndex, "PD" {"WP": "1"}.
    static RefPtr<Dictionary> publicDic(int colorIndex);
};
