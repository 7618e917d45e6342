#pragma once

class MyRoomShopLayer;

// Told when the accessory shop closes; move asks for the weapon shop next.
class MyRoomShopLayerDelegate {
public:
    virtual ~MyRoomShopLayerDelegate() = default;
    virtual void myRoomShopLayerExit(MyRoomShopLayer* shop, bool move) = 0;
};
