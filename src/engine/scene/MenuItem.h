#pragma once

#include <functional>

#include "engine/scene/Node.h"

class MenuItem;

// Member function called with the item that fired.
using SEL_MenuHandler = void (Ref::*)(Ref*);

template <class T>
SEL_MenuHandler menu_selector(void (T::*method)(Ref*)) {
    return static_cast<SEL_MenuHandler>(method);
}

// A button of a Menu: the menu selects it while a touch is on it and activates it when the
// touch is released on it. Activating an enabled item calls its call-back with the item as
// the sender. Opacity and colour cascade to its pictures.
class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;

    static RefPtr<MenuItem> create(Callback callback = {});
    MenuItem();

    void setCallback(Callback callback) { callback_ = std::move(callback); }
    // For menus that fire their items their own way (also a disabled one); activate() is the usual way.
    const Callback& getCallback() const { return callback_; }
    // The target's method is called; the target is not owned.
    void setTarget(Ref* target, SEL_MenuHandler selector);

    virtual void activate();
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // The item's box in its parent's space.
    Rect rect() const { return boundingBox(); }
    // The point (window points) lies on the item.
    bool containsWindowPoint(Vec2 point) const;

private:
    Callback callback_;
    bool selected_ = false;
    bool enabled_ = true;
};
