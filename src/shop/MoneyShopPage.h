#pragma once

#include <optional>
#include <string>

#include "engine/core/Dictionary.h"

// One page of the money shop as the content describes it ("moneyShopValueArray"): what its
// packs give and cost. A pack exists only where the content has its button, amount and price,
// so an index from outside (a button, the store's tag) is checked here before it is used.
class MoneyShopPage {
public:
    enum Type { kGold = 0, kHeart = 1, kDiamond = 2 };
    static constexpr int kPackCount = 5;

    struct Pack {
        std::string stem;  // button pictures "<stem>_button_01.png" / "_02.png"
        int amount = 0;    // of gotKey
        int price = 0;     // of losedKey, rounded to the nearest integer
    };

    // The entry of the page type; an empty page (no packs) when the content lacks it.
    static MoneyShopPage ofType(int type);
    explicit MoneyShopPage(RefPtr<Dictionary> entry = nullptr, int type = kGold);

    int type() const { return type_; }
    std::string title() const;
    std::string gotKey() const;
    std::string losedKey() const;
    bool hasPack(int index) const { return pack(index).has_value(); }
    std::optional<Pack> pack(int index) const;

private:
    RefPtr<Dictionary> entry_;
    int type_;
};
