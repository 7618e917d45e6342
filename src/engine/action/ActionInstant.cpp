/*
 * Each class puts its whole effect in update, which ActionInstant::step calls with progress 1;
 * without a target they do nothing.
 */
#include "engine/action/ActionInstant.h"

#include "engine/scene/Node.h"

void Show::update(float) {
    if (target_) target_->setVisible(true);
}

void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

void ToggleVisibility::update(float) {
    if (target_) target_->setVisible(!target_->isVisible());
}

RefPtr<Place> Place::create(Vec2 position) {
    auto place = makeRef<Place>();
    place->position_ = position;
    return place;
}

void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

// The step has already marked this action done before the node leaves its parent.
void RemoveSelf::update(float) {
    if (target_) target_->removeFromParent();
}
