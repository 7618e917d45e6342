#pragma once

class ItemUpgradeLayer;

// Told when the item upgrade panel has slid out; the panel then removes itself.
class ItemUpgradeLayerDelegate {
public:
    virtual ~ItemUpgradeLayerDelegate() = default;
    virtual void doneItemUpgradeLayer(ItemUpgradeLayer* layer) = 0;
};
