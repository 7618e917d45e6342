#pragma once

#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/MenuItem.h"

// A layer of menu items taking touches at the menu priority (−128), swallowing the ones it
// claims. A touch that starts on an enabled, visible item selects it; moving selects the item
// under the finger (or none); releasing on the selected item activates it, releasing elsewhere
// activates nothing. The menu only claims touches while it, its ancestors and the item are
// visible and it is enabled. Subclasses may change any step.
class Menu : public Layer {
public:
    enum class State { Waiting, TrackingTouch };

    static RefPtr<Menu> create();
    static RefPtr<Menu> create(std::vector<RefPtr<MenuItem>> items);
    template <class... I>
    static RefPtr<Menu> create(RefPtr<MenuItem> first, I... items) {
        return create(std::vector<RefPtr<MenuItem>>{std::move(first), RefPtr<MenuItem>(items)...});
    }
    static RefPtr<Menu> createWithArray(std::vector<RefPtr<MenuItem>> items) { return create(std::move(items)); }

    Menu();

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    State getState() const { return state_; }
    MenuItem* getSelectedItem() const { return selectedItem_; }

    // Places the items in a column (a row) centred on the menu's origin.
    void alignItemsVertically() { alignItemsVerticallyWithPadding(5); }
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5); }
    void alignItemsHorizontallyWithPadding(float padding);

    bool ccTouchBegan(Touch* touch) override;
    void ccTouchMoved(Touch* touch) override;
    void ccTouchEnded(Touch* touch) override;
    void ccTouchCancelled(Touch* touch) override;

    void removeChild(Node* child, bool cleanup = true) override;
    void onExit() override;

    // The enabled, visible item under the touch, the top-most first; null when none.
    virtual MenuItem* itemForTouch(Touch* touch) const;
    // The menu and every ancestor are visible.
    bool isVisibleOnScreen() const;

protected:
    void select(MenuItem* item);
    void setState(State state) { state_ = state; }

private:
    std::vector<MenuItem*> items() const;

    bool enabled_ = true;
    State state_ = State::Waiting;
    MenuItem* selectedItem_ = nullptr;
};
