/*
 * Drives a touch-down menu through the harness with a touch-claiming layer in the same scene. The
 * item's callback logs tags while the layer counts touches, so a single press shows both that the
 * item fired and that the touch went on to others.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/MenuItem.h"
#include "support/EngineHarness.h"
#include "ui/Common.h"
#include "ui/TouchDownMenu.h"

namespace {

class Below : public Layer {
public:
    int touches = 0;
    bool ccTouchBegan(Touch*) override {
        ++touches;
        return true;
    }
};

TEST(TouchDownMenu, FiresOnTouchDownEvenWhenDisabledAndLeavesTheTouchToOthers) {
    EngineHarness harness;
    Common::resetShared(harness.director().getWinSize());
    auto scene = harness.runScene();
    auto below = makeRef<Below>();
    below->setTouchEnabled(true);
    scene->addChild(below);
    auto menu = Common::createSingleItemTDMenu("td_button", nullptr, nullptr, {200, 300}, 4, 1);
    ASSERT_NE(dynamic_cast<TouchDownMenu*>(menu.get()), nullptr);
    auto* item = static_cast<MenuItem*>(menu->getChildByTag(4));
    ASSERT_NE(item, nullptr);
    item->setContentSize({60, 40});  // the pictures are not loaded: give the item its box
    // Centred on 200, 300, the 60 by 40 box spans 170 to 230 and 280 to 320, so 210, 310 hits it
    // and 400, 600 misses.
    item->setAnchorPoint({0.5f, 0.5f});
    std::vector<int> fired;
    item->setCallback([&](Ref* sender) { fired.push_back(static_cast<Node*>(sender)->getTag()); });
    // Disabled before the press, so a logged tag shows that firing does not depend on the enabled
    // flag.
    item->setEnabled(false);
    scene->addChild(menu);
    harness.step();

    harness.touchBegan({210, 310});
    EXPECT_EQ(fired, (std::vector<int>{4}));  // before any release
    EXPECT_FALSE(item->isSelected());
    harness.touchEnded({210, 310});
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(below->touches, 1);  // the menu claimed nothing

    harness.tap({400, 600});  // off the item
    EXPECT_EQ(fired.size(), 1u);
    menu->setVisible(false);
    harness.tap({210, 310});
    EXPECT_EQ(fired.size(), 1u);
}

}  // namespace
