/*
 * Fires at most one item under a landing touch and never claims the touch.
 */
#include "ui/TouchDownMenu.h"

#include "engine/input/Touch.h"
#include "engine/scene/MenuItem.h"

bool TouchDownMenu::ccTouchBegan(Touch* touch) {
    if (getState() != State::Waiting || !isVisibleOnScreen()) return false;
    RefPtr<TouchDownMenu> keep(this);  // the call-back may remove the menu
    // Last child first, so the later of two overlapping items wins.
    for (auto it = getChildren().rbegin(); it != getChildren().rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(it->get());
        if (!item || !item->containsWindowPoint(touch->getLocation())) continue;
        RefPtr<MenuItem> keepItem(item);
        item->selected();
        item->unselected();
        MenuItem::Callback callback = item->getCallback();  // a copy: the call may replace it
        if (callback) callback(item);
        // Leaves before the iterator is used again: the call-back may have added or removed
        // children.
        break;
    }
    return false;
}
