/*
 * Stores a button's call-back, fires it and tests whether a window point lies on the button;
 * setTarget wraps a member function into the same call-back, so it and setCallback replace each
 * other.
 */
#include "engine/scene/MenuItem.h"

RefPtr<MenuItem> MenuItem::create(Callback callback) {
    auto item = makeRef<MenuItem>();
    item->setCallback(std::move(callback));
    return item;
}

MenuItem::MenuItem() {
    setAnchorPoint({0.5f, 0.5f});
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
}

void MenuItem::setTarget(Ref* target, SEL_MenuHandler selector) {
    if (!target || !selector) {
        callback_ = nullptr;
        return;
    }
    // The target is captured as a plain pointer and must live as long as this call-back can fire.
    callback_ = [target, selector](Ref* sender) { (target->*selector)(sender); };
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    RefPtr<MenuItem> keep(this);  // the call-back may remove the item
    // The copy lets the call-back set a new one on the item without destroying the function that
    // is running.
    Callback callback = callback_;
    callback(this);
}

bool MenuItem::containsWindowPoint(Vec2 point) const {
    // Taking the point into the item's own space makes the test an upright box, even for a rotated
    // or scaled item.
    Vec2 local = convertToNodeSpace(point);
    return Rect({0, 0}, getContentSize()).containsPoint(local);
}
