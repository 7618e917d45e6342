#pragma once

#include <vector>

#include "engine/scene/Layer.h"
#include "play/ScrollLayerDelegate.h"

// One column of a reel: its pages (rows, three copies over when the reel wraps) stacked upwards
// in a container that moves so that the current page stands at the column's origin. It takes
// no touches; it turns only when spun.
class ScrollLayer : public Layer {
public:
    static RefPtr<ScrollLayer> create();

    void setDelegate(ScrollLayerDelegate* delegate) { delegate_ = delegate; }
    void setArrayPages(std::vector<RefPtr<Node>> pages) { pages_ = std::move(pages); }
    void setPageSize(int rows) { pageSize_ = rows; }
    int getPageSize() const { return pageSize_; }
    void setRepeat(bool repeat) { repeat_ = repeat; }
    // The row in the middle copy with the repeat flag, else the row clamped.
    void setCurrentPage(int row);
    int getCurrentPage() const { return currentPage_; }
    void makePages();
    Node* container() const { return container_.get(); }
    // Turns the reel down through whole copies and stops with `stopRow` at the origin, the whole
    // run eased in and out by `rate`: |y0 - page 2N| / v, then `repeats` × N / v, then stopRow / v s.
    void spin(float speed, float rate, int repeats, int stopRow);
    // The length of such a spin from the current position.
    float spinSeconds(float speed, int repeats, int stopRow) const;
    void onDoneSpinning();

private:
    float pageY(int page) const;
    float rowHeight() const { return getContentSize().height; }

    ScrollLayerDelegate* delegate_ = nullptr;
    std::vector<RefPtr<Node>> pages_;
    RefPtr<Layer> container_;
    int pageSize_ = 0;
    int currentPage_ = 0;
    bool repeat_ = true;
};
