/*
 * Turns the touch and keypad flags into dispatcher registrations that last while the layer is
 * running. Off the scene a setter just stores its flag, and onEnter acts on it later. onExit
 * removes the handlers but leaves the flags, so a layer that enters again is registered again.
 */
#include "engine/scene/Layer.h"

#include "engine/director/Director.h"

RefPtr<Layer> Layer::create() { return makeRef<Layer>(); }

Layer::Layer() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    // Read once, at construction; a subclass such as EditBox sets its own size afterwards.
    setContentSize(Director::getInstance().getWinSize());
}

void Layer::registerWithTouchDispatcher() {
    Director::getInstance().getTouchDispatcher().addTargetedDelegate(this, touchPriority_, swallowsTouches_);
}

// Not virtual: an override of registerWithTouchDispatcher must still register this object, or the
// removal here will not match it.
void Layer::unregisterTouches() { Director::getInstance().getTouchDispatcher().removeDelegate(this); }

void Layer::unregisterKeypad() { Director::getInstance().getKeypadDispatcher().removeDelegate(this); }

void Layer::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    if (!isRunning()) return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        unregisterTouches();
}

void Layer::setTouchPriority(int priority) {
    if (priority == touchPriority_) return;
    touchPriority_ = priority;
    // Moving the handler keeps the touches it follows.
    auto& dispatcher = Director::getInstance().getTouchDispatcher();
    // With no handler registered, the stored priority waits for the next registration.
    if (dispatcher.hasDelegate(this)) dispatcher.setPriority(priority, this);
}

void Layer::setKeypadEnabled(bool enabled) {
    if (enabled == keypadEnabled_) return;
    keypadEnabled_ = enabled;
    if (!isRunning()) return;
    if (enabled)
        Director::getInstance().getKeypadDispatcher().addDelegate(this);
    else
        unregisterKeypad();
}

void Layer::onEnter() {
    if (touchEnabled_) registerWithTouchDispatcher();
    if (keypadEnabled_) Director::getInstance().getKeypadDispatcher().addDelegate(this);
    Node::onEnter();
}

void Layer::onExit() {
    if (touchEnabled_) unregisterTouches();
    if (keypadEnabled_) unregisterKeypad();
    Node::onExit();
}
