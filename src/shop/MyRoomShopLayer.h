#pragma once

#include "shop/MyRoomShopLayerDelegate.h"
#include "shop/WardrobeShopLayer.h"

// The accessory shop over my room: the goods the player's level offers, tried on the king by a
// touch (a second touch takes them off), the total defence with try-ons, and a power picture
// that flashes on every put-on.
class MyRoomShopLayer : public WardrobeShopLayer {
public:
    enum { kDefenceLabelTag = 18, kPowerBonusTag = 19 };
    static constexpr float kFlashStart = 600;
    static constexpr float kFlashFadePerSecond = 300;

    static RefPtr<MyRoomShopLayer> create();
    MyRoomShopLayer();

    void setDelegate(MyRoomShopLayerDelegate* delegate) { delegate_ = delegate; }
    float powerFlash() const { return powerFlash_; }
    void update(float dt) override;
    static const char* const kSlots[5];

protected:
    const Array* goodsTable() const override;
    bool offers(const Dictionary* entry) const override;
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
    void normaliseWorn() override;
    void tellExit(bool move) override;

private:
    void refreshDefence();

    MyRoomShopLayerDelegate* delegate_ = nullptr;
    float powerFlash_ = 0;
};
