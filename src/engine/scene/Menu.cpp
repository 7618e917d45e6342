/*
 * Turns one touch at a time into selecting and activating items, and lays the items out in a
 * column or a row. A claimed touch moves state_ from Waiting to TrackingTouch; its end, its
 * cancelling or the menu's exit moves it back, and the touch methods ignore moves and ends outside
 * tracking. selectedItem_ is a plain pointer to the item under the finger, changed through select
 * so that the old item is told before the new one.
 */
#include "engine/scene/Menu.h"

#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/input/TouchDispatcher.h"

RefPtr<Menu> Menu::create() { return makeRef<Menu>(); }

RefPtr<Menu> Menu::create(std::vector<RefPtr<MenuItem>> items) {
    auto menu = makeRef<Menu>();
    int z = 0;
    // Null items are skipped and use up no z value. Later items get a higher z, so they are drawn
    // over earlier ones and hit first.
    for (auto& item : items)
        if (item) menu->addChild(std::move(item), z++);
    return menu;
}

Menu::Menu() {
    Size win = Director::getInstance().getWinSize();
    // With the anchor ignored below, the menu's local origin lands here: in a 480 by 320 window,
    // at (240, 160) in the parent's space.
    setPosition({win.width / 2, win.height / 2});
    // The items' places are relative to the menu's position.
    ignoreAnchorPointForPosition(true);
    // The anchor does not shift the menu, but it stays the point that scaling and rotation leave
    // in place.
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(win);
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    setTouchPriority(TouchDispatcher::kMenuPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
}

// Children that are not menu items are left out; hidden items are kept, so they still take up room
// in the layouts.
std::vector<MenuItem*> Menu::items() const {
    std::vector<MenuItem*> list;
    for (const auto& child : getChildren())
        if (auto* item = dynamic_cast<MenuItem*>(child.get())) list.push_back(item);
    return list;
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    auto list = items();
    // Starts one gap short because n items have n - 1 gaps. Heights 40 and 60 with padding 5 give
    // -5 + 45 + 65 = 105, so y starts at 52.5 and the centres land at 32.5 and -22.5. This counts
    // on the items' centred anchor.
    float height = -padding;
    for (MenuItem* item : list) height += item->getContentSize().height * item->getScaleY() + padding;
    float y = height / 2;
    for (MenuItem* item : list) {
        float h = item->getContentSize().height * item->getScaleY();
        item->setPosition({0, y - h / 2});
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    auto list = items();
    float width = -padding;
    for (MenuItem* item : list) width += item->getContentSize().width * item->getScaleX() + padding;
    // Same sum as for the column, but the row runs from the left edge towards growing x.
    float x = -width / 2;
    for (MenuItem* item : list) {
        float w = item->getContentSize().width * item->getScaleX();
        item->setPosition({x + w / 2, 0});
        x += w + padding;
    }
}

bool Menu::isVisibleOnScreen() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

MenuItem* Menu::itemForTouch(Touch* touch) const {
    auto list = items();
    // The list is in drawing order, so walking it backwards finds the item drawn last first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        MenuItem* item = *it;
        if (item->isVisible() && item->isEnabled() && item->containsWindowPoint(touch->getLocation())) return item;
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    // Moving within one item must not send it selected() again.
    if (item == selectedItem_) return;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = item;
    if (selectedItem_) selectedItem_->selected();
}

bool Menu::ccTouchBegan(Touch* touch) {
    // The state test also refuses a second touch while the first is still being tracked.
    if (state_ != State::Waiting || !enabled_ || !isVisibleOnScreen()) return false;
    MenuItem* item = itemForTouch(touch);
    if (!item) return false;
    select(item);
    state_ = State::TrackingTouch;
    return true;
}

void Menu::ccTouchMoved(Touch* touch) {
    if (state_ != State::TrackingTouch) return;
    select(itemForTouch(touch));
}

void Menu::ccTouchEnded(Touch* touch) {
    if (state_ != State::TrackingTouch) return;
    // Reset before the call-back runs, so the menu can already take a new touch from there on.
    state_ = State::Waiting;
    MenuItem* item = selectedItem_;
    if (!item) return;
    // Tested again at the release point, which also rejects an item that was hidden or disabled
    // during the touch.
    bool onItem = itemForTouch(touch) == item;
    RefPtr<Menu> keep(this);  // the item's call-back may remove the menu
    RefPtr<MenuItem> keepItem(item);
    select(nullptr);
    if (onItem) item->activate();
}

void Menu::ccTouchCancelled(Touch*) {
    if (state_ != State::TrackingTouch) return;
    state_ = State::Waiting;
    select(nullptr);
}

void Menu::removeChild(Node* child, bool cleanup) {
    // This pointer holds no reference, so it is cleared before the base class lets go of the
    // child. The item gets no unselected() call here.
    if (child && child == selectedItem_) selectedItem_ = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::onExit() {
    // Left in TrackingTouch, the menu would refuse new touches after it enters again.
    if (state_ == State::TrackingTouch) {
        select(nullptr);
        state_ = State::Waiting;
    }
    Layer::onExit();
}
