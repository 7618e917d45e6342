/*
 * Drives menus with scripted touches through the engine harness and checks which of them end in a
 * callback. The fixture hangs a one-button menu in the running scene, and the button's callback
 * appends its sender to a vector, so a test reads the outcome from that vector's length. Further
 * tests build their own menus to check touch claiming, toggles and column layout.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/MenuItemToggle.h"
#include "engine/scene/Sprite.h"
#include "support/EngineHarness.h"

namespace {

RefPtr<Sprite> picture(int w, int h) {
    return Sprite::createWithTexture(Texture2D::createWithPixels(
        w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 255), true, "button"));
}

// A 100x40 button at window point (320, 480) (the menu's default place is the window centre).
class MenuTest : public ::testing::Test {
protected:
    EngineHarness engine;
    RefPtr<Scene> scene = engine.runScene();
    // Declared before the item because the item's callback captures this and writes here.
    std::vector<Ref*> fired;
    RefPtr<Sprite> normal = picture(100, 40), pressed = picture(100, 40), disabled = picture(100, 40);
    RefPtr<MenuItemSprite> item =
        MenuItemSprite::create(normal, pressed, disabled, [this](Ref* sender) { fired.push_back(sender); });
    RefPtr<Menu> menu = Menu::create(item);
    void SetUp() override { scene->addChild(menu); }
};

// The button spans x 270 to 370 and y 460 to 500, so kOn lies inside it off centre, and kOff is 60
// points above its top edge.
constexpr Vec2 kOn{330, 470};
constexpr Vec2 kOff{330, 560};

TEST_F(MenuTest, ReleaseOnTheItemFiresWithTheItemAsSender) {
    engine.touchBegan(kOn);
    EXPECT_TRUE(item->isSelected());
    EXPECT_TRUE(pressed->isVisible());
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(fired.empty());
    engine.touchEnded(kOn);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], item.get());
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(normal->isVisible());
}

TEST_F(MenuTest, ReleaseOutsideFiresNothing) {
    engine.touchBegan(kOn);
    engine.touchMoved(kOff);
    EXPECT_FALSE(item->isSelected());
    engine.touchEnded(kOff);
    engine.touchBegan(kOn);
    engine.touchEnded(kOff);  // no move reported before the release
    EXPECT_TRUE(fired.empty());
}

TEST_F(MenuTest, MovingOffAndBackOnStillFires) {
    engine.touchBegan(kOn);
    engine.touchMoved(kOff);
    engine.touchMoved(kOn);
    engine.touchEnded(kOn);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(MenuTest, CancelledTouchFiresNothing) {
    engine.touchBegan(kOn);
    engine.touchCancelled(kOn);
    EXPECT_TRUE(fired.empty());
    // A cancel must also bring the menu back to waiting, not merely skip the callback.
    EXPECT_EQ(menu->getState(), Menu::State::Waiting);
}

TEST_F(MenuTest, DisabledItemsHiddenMenusAndDisabledMenusTakeNoTouch) {
    // One obstacle is in force at a time: each is undone before the next is set up. The single
    // emptiness check further down therefore covers three taps, and the last tap proves that the
    // button still works once nothing blocks it.
    item->setEnabled(false);
    EXPECT_TRUE(disabled->isVisible());
    engine.tap(kOn);
    item->setEnabled(true);
    menu->setEnabled(false);
    engine.tap(kOn);
    menu->setEnabled(true);
    scene->setVisible(false);  // an invisible ancestor hides the menu
    engine.tap(kOn);
    EXPECT_TRUE(fired.empty());
    scene->setVisible(true);
    engine.tap(kOn);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(MenuTest, ItemFollowsScaledAndMovedMenus) {
    menu->setPosition({100, 100});
    item->setScale(2);
    // Doubled, the button reaches 100 points sideways and 40 up from its centre, so an offset of
    // (90, 30) hits. Unscaled it would reach 50 and 20, and the tap would miss.
    engine.tap({100 + 90, 100 + 30});  // inside the doubled box, outside the plain one
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(MenuTest, MenuClaimsBeforeLayersAndSwallows) {
    struct Below : Layer {
        int began = 0;
        // Claims whatever touch it is offered, so a count of zero means the touch never got here.
        bool ccTouchBegan(Touch*) override { return ++began, true; }
    };
    auto below = makeRef<Below>();
    below->setTouchEnabled(true);
    scene->addChild(below);
    engine.tap(kOn);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(below->began, 0);
    // Off the button the menu lets the touch go, and the layer gets it.
    engine.tap(kOff);
    EXPECT_EQ(below->began, 1);
}

TEST_F(MenuTest, ToggleShowsTheNextItemThenCallsBack) {
    std::vector<std::size_t> indices;
    auto toggle = MenuItemToggle::create(
        [&](Ref* sender) { indices.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex()); },
        MenuItemSprite::create(picture(50, 50), nullptr), MenuItemSprite::create(picture(50, 50), nullptr));
    auto menu2 = Menu::create(toggle);
    menu2->setPosition({100, 100});
    scene->addChild(menu2);
    EXPECT_EQ(toggle->getContentSize(), Size(50, 50));
    engine.tap({100, 100});
    engine.tap({100, 100});
    engine.tap({100, 100});
    // The selection starts at 0 and advances before the callback runs, so three taps report 1, 0,
    // 1 rather than 0, 1, 0.
    EXPECT_EQ(indices, (std::vector<std::size_t>{1, 0, 1}));
}

TEST_F(MenuTest, AlignVerticallyStacksItemsAboutTheOrigin) {
    auto a = MenuItemSprite::create(picture(10, 20), nullptr), b = MenuItemSprite::create(picture(10, 30), nullptr);
    auto column = Menu::create(a, b);
    column->alignItemsVerticallyWithPadding(0);
    // The heights add up to 50, so the column runs from 25 down to -25. The first item is centred
    // at 25 - 10 = 15 and the second at 25 - 20 - 15 = -10.
    EXPECT_EQ(a->getPosition(), Vec2(0, 15));
    EXPECT_EQ(b->getPosition(), Vec2(0, -10));
}

TEST_F(MenuTest, AnItemMayRemoveItsMenuFromItsCallBack) {
    // The menu leaves the tree while it is still handling the release. The fixture's own RefPtr
    // keeps the object alive for the checks, and the dispatcher must hold no delegate afterwards.
    item->setCallback([this](Ref*) { menu->removeFromParent(); });
    engine.tap(kOn);
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_EQ(engine.director().getTouchDispatcher().delegateCount(), 0u);
}

} // namespace
