#pragma once

#include "engine/scene/ClippingRectNode.h"
#include "engine/scene/Layer.h"
#include "play/PickerViewDataSource.h"
#include "play/PickerViewDelegate.h"
#include "play/ScrollLayer.h"

// A slot-machine reel: one ScrollLayer column per component (tagged by its number), drawn inside
// a window of sizeOfPickerView centred on the picker's position, with an overlay on top. It takes
// no touches.
class PickerView : public Layer, public ScrollLayerDelegate {
public:
    static RefPtr<PickerView> create();

    // Whichever of the two completes the pair loads the reel.
    void setDataSource(PickerViewDataSource* dataSource);
    void setDelegate(PickerViewDelegate* delegate);
    void autoRepeatNodes(bool repeat);
    void initialLoad();
    void reloadAllComponents();
    void reloadComponent(int component);
    void spinComponent(int component, float speed, float rate, int repeats, int stopRow);
    ScrollLayer* column(int component) const;
    // The window the rows show through, in the picker's own space.
    Rect clipRect() const { return clip_ ? clip_->getClippingRect() : Rect{}; }

    void onDoneSpinning(ScrollLayer* column) override;

private:
    PickerViewDataSource* dataSource_ = nullptr;
    PickerViewDelegate* delegate_ = nullptr;
    RefPtr<ClippingRectNode> clip_;
    bool repeat_ = true;
};
