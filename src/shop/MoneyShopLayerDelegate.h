#pragma once

class MoneyShopLayer;

// Told how a money shop ended; the opener removes the shop.
class MoneyShopLayerDelegate {
public:
    virtual ~MoneyShopLayerDelegate() = default;
    // Closed without buying.
    virtual void moneyShopLayerExit(MoneyShopLayer* shop) = 0;
    // Bought; the tag is the finished request's tag (the pack's hearts, or the diamond pack).
    virtual void moneyShopLayerSelect(MoneyShopLayer* shop, int tag) = 0;
};
