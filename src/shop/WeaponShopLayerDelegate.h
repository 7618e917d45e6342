#pragma once

class WeaponShopLayer;

// Told when the weapon shop closes; move asks for the accessory shop next.
class WeaponShopLayerDelegate {
public:
    virtual ~WeaponShopLayerDelegate() = default;
    virtual void weaponShopLayerExit(WeaponShopLayer* shop, bool move) = 0;
};
