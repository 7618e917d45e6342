/*
 * Takes a dying delegate off the keypad dispatcher while the director exists.
 */
#include "engine/input/KeypadDelegate.h"

#include "engine/director/Director.h"

KeypadDelegate::~KeypadDelegate() {
    if (Director::exists()) Director::getInstance().getKeypadDispatcher().removeDelegate(this);
}
