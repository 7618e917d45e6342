#pragma once

#include "engine/scene/Menu.h"

// A button menu inside a scrolling list: it takes no touch outside the view of a scroll view
// around it, and a press that is dragged W/30 points or more (W the window's width) gives way:
// the button is let go and the list scrolls instead.
class MenuForScroll : public Menu {
public:
    static RefPtr<MenuForScroll> create() { return makeRef<MenuForScroll>(); }

    bool ccTouchBegan(Touch* touch) override;
    void ccTouchMoved(Touch* touch) override;

private:
    bool insideEnclosingScrollViews(const Touch* touch) const;

    Vec2 startLocation_;
    bool gaveWay_ = false;
};
