#pragma once

#include "shop/WardrobeShopLayer.h"
#include "shop/WeaponShopLayerDelegate.h"

// The weapon shop over my room: every weapon of the content, carried on trial by a touch (the
// carried one cannot be put down), its attack shown from the start. Leaving through the unpaid
// board carries the weapon of the shop's opening again.
class WeaponShopLayer : public WardrobeShopLayer {
public:
    enum { kPowerBonusTag = 18 };

    static RefPtr<WeaponShopLayer> create();
    WeaponShopLayer();

    void setDelegate(WeaponShopLayerDelegate* delegate) { delegate_ = delegate; }
    int weaponOnEntry() const { return weaponOnEntry_; }

protected:
    const Array* goodsTable() const override;
    bool offers(const Dictionary*) const override { return true; }
    bool isWorn(int entry) const override;
    bool isPurchased(int entry) const override;
    bool markPurchased(int entry) override;
    Dictionary* wornDic() const override;
    void setWorn(const std::string& slot, int number) override;
    RefPtr<SpriteFrame> wornFrame(const std::string& slot) const override;
    void makePreview(Node* board) override;
    void makePowerDisplay(Node* board) override;
    void selectRow(int row) override;
    void showWorn(const Dictionary* entry) override;
    void beforeLeavingWithTryOns() override;
    void tellExit(bool move) override;

private:
    void showAttack(const Dictionary* entry);

    WeaponShopLayerDelegate* delegate_ = nullptr;
    int weaponOnEntry_ = 0;
};
