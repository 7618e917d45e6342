/*
 * Shows one of up to three child pictures, chosen from the enabled and selected flags. The setters
 * pass their picture through replace, which swaps the child, and the state overrides change the
 * base flag first and then call updateImages, because that reads the flags.
 */
#include "engine/scene/MenuItemSprite.h"

RefPtr<MenuItemSprite> MenuItemSprite::create(RefPtr<Node> normal, RefPtr<Node> selected, Callback callback) {
    return create(std::move(normal), std::move(selected), nullptr, std::move(callback));
}

RefPtr<MenuItemSprite> MenuItemSprite::create(RefPtr<Node> normal, RefPtr<Node> selected, RefPtr<Node> disabled,
                                              Callback callback) {
    auto item = makeRef<MenuItemSprite>();
    item->setNormalImage(std::move(normal));
    item->setSelectedImage(std::move(selected));
    item->setDisabledImage(std::move(disabled));
    item->setCallback(std::move(callback));
    return item;
}

void MenuItemSprite::replace(RefPtr<Node>& slot, RefPtr<Node> image) {
    // Without this, setting the same picture again would remove it with cleanup and stop its
    // actions.
    if (slot == image) return;
    if (slot) removeChild(slot.get(), true);
    slot = std::move(image);
    if (slot) {
        // addChild refuses a node that has a parent. Detaching without cleanup keeps the picture's
        // actions and scheduled calls.
        if (slot->getParent()) slot->removeFromParentAndCleanup(false);
        slot->setAnchorPoint({0, 0});
        slot->setPosition({0, 0});
        addChild(slot);
    }
    updateImages();
}

void MenuItemSprite::setNormalImage(RefPtr<Node> image) {
    replace(normal_, std::move(image));
    // Removing the normal picture leaves the last size in place.
    if (normal_) setContentSize(normal_->getContentSize());
}

void MenuItemSprite::setSelectedImage(RefPtr<Node> image) { replace(selected_, std::move(image)); }

void MenuItemSprite::setDisabledImage(RefPtr<Node> image) { replace(disabled_, std::move(image)); }

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateImages();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImages();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImages();
}

// Disabled wins over selected: a disabled item without a disabled picture shows the normal one
// even while pressed. With no normal picture either, shown is null and the remaining pictures are
// hidden.
void MenuItemSprite::updateImages() {
    Node* shown = normal_.get();
    if (!isEnabled() && disabled_)
        shown = disabled_.get();
    else if (isEnabled() && isSelected() && selected_)
        shown = selected_.get();
    for (Node* image : {normal_.get(), selected_.get(), disabled_.get()})
        if (image) image->setVisible(image == shown);
}
