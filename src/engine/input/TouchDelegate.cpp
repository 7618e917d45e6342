/*
 * Takes a dying handler off the touch dispatcher while the director exists.
 */
#include "engine/input/TouchDelegate.h"

#include "engine/director/Director.h"

TouchDelegate::~TouchDelegate() {
    if (Director::exists()) Director::getInstance().getTouchDispatcher().removeDelegate(this);
}
