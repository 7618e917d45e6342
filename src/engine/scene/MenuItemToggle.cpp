/*
 * Switches between several items by attaching the shown one as a child, while items_ holds
 * references to the whole list. index_ names the shown item; setSelectedIndex swaps the child and
 * takes over its size, and activate moves the index on before the call-back fires.
 */
#include "engine/scene/MenuItemToggle.h"

RefPtr<MenuItemToggle> MenuItemToggle::create(Callback callback, std::vector<RefPtr<MenuItem>> items) {
    auto toggle = makeRef<MenuItemToggle>();
    toggle->setCallback(std::move(callback));
    for (auto& item : items)
        if (item) toggle->items_.push_back(std::move(item));
    // The cast gives the largest size_t, which matches no item, so setSelectedIndex(0) does not
    // take item 0 for already shown. With an empty list that call does nothing.
    toggle->index_ = static_cast<std::size_t>(-1);
    toggle->setSelectedIndex(0);
    return toggle;
}

void MenuItemToggle::addSubItem(RefPtr<MenuItem> item) {
    if (!item) return;
    items_.push_back(std::move(item));
    // The first item of an empty toggle has to be attached at once; later ones wait in the list.
    if (items_.size() == 1) {
        index_ = static_cast<std::size_t>(-1);
        setSelectedIndex(0);
    }
}

void MenuItemToggle::setSelectedIndex(std::size_t index) {
    if (index >= items_.size() || index == index_) return;
    // Removed without cleanup, so the item keeps its actions and scheduled calls for the next time
    // it is shown.
    if (MenuItem* old = selectedItem()) removeChild(old, false);
    index_ = index;
    MenuItem* item = items_[index_].get();
    if (item->getParent()) item->removeFromParentAndCleanup(false);
    Size size = item->getContentSize();
    setContentSize(size);
    // Centres the item in the toggle, given the centred anchor of a MenuItem.
    item->setPosition({size.width / 2, size.height / 2});
    addChild(item);
}

void MenuItemToggle::activate() {
    if (!isEnabled()) return;
    // With three items, index 2 goes to (2 + 1) % 3 = 0. The index moves even when no call-back is
    // set, and the shown item's own call-back is not fired.
    if (!items_.empty()) setSelectedIndex((index_ + 1) % items_.size());
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (MenuItem* item = selectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = selectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    // Hidden items are set too, so they have the right state when their turn comes.
    for (auto& item : items_) item->setEnabled(enabled);
}
