#pragma once

class ScrollLayer;

// Told when a reel column stops.
class ScrollLayerDelegate {
public:
    virtual ~ScrollLayerDelegate() = default;
    virtual void onDoneSelecting(ScrollLayer*) {}
    virtual void onDoneSpinning(ScrollLayer* column) = 0;
};
