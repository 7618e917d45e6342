#pragma once

#include "engine/scene/Menu.h"

// A button menu that fires on touch-down: the item under the finger is pressed and fired at
// once (also a hidden or disabled one), and the touch is left to the handlers below.
class TouchDownMenu : public Menu {
public:
    static RefPtr<TouchDownMenu> create() { return makeRef<TouchDownMenu>(); }

    bool ccTouchBegan(Touch* touch) override;
};
