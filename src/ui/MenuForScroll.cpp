/*
 * Decides whether a press belongs to the button or to the list around it. A press must start
 * inside every enclosing ScrollView and be accepted by Menu before its start point is kept. Later
 * moves are measured from that point, and after giving way they are ignored until a new press is
 * accepted.
 */
#include "ui/MenuForScroll.h"

#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/platform/Log.h"
#include "ui/Common.h"
#include "ui/ScrollView.h"

bool MenuForScroll::insideEnclosingScrollViews(const Touch* touch) const {
    float s = Common::sharedUtil().screenScale();
    for (const Node* n = getParent(); n; n = n->getParent()) {
        const auto* view = dynamic_cast<const ScrollView*>(n);
        if (!view) continue;
        Vec2 p = view->convertTouchToNodeSpace(touch);
        Size size = view->getViewSize();
        // Dividing by the screen scale brings the size into node units: 600 at scale 2 is tested
        // as 300.
        if (p.x < 0 || p.x > size.width / s || p.y < 0 || p.y > size.height / s) {
            Log::debug("outside !!!!!");
            return false;
        }
    }
    return true;
}

bool MenuForScroll::ccTouchBegan(Touch* touch) {
    if (getState() != State::Waiting || !isEnabled() || !isVisibleOnScreen()) return false;
    if (!insideEnclosingScrollViews(touch)) return false;
    if (!Menu::ccTouchBegan(touch)) return false;
    startLocation_ = touch->getLocation();
    gaveWay_ = false;
    return true;
}

void MenuForScroll::ccTouchMoved(Touch* touch) {
    if (getState() != State::TrackingTouch || gaveWay_) return;
    float w = Director::getInstance().getWinSize().width;
    Vec2 d = touch->getLocation() - startLocation_;
    if (d.x * d.x + d.y * d.y >= w * w / 900) {
        select(nullptr);
        gaveWay_ = true;
        return;
    }
    Menu::ccTouchMoved(touch);
}
