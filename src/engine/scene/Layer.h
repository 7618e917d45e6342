#pragma once

#include "engine/input/KeypadDelegate.h"
#include "engine/input/TouchDelegate.h"
#include "engine/scene/Node.h"

// A window-sized node that can take touches and the device keys. With touches enabled it
// registers its targeted handler (registerWithTouchDispatcher) while it is in the running scene;
// with the keypad enabled it gets keyBackClicked while it is in the running scene. Its position
// is its lower-left corner; scale and rotation turn about the anchor point (the centre).
class Layer : public Node, public TouchDelegate, public KeypadDelegate {
public:
    static RefPtr<Layer> create();
    Layer();

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // Priority and swallowing of the handler (0 and true unless set); applies on registration.
    void setTouchPriority(int priority);
    int getTouchPriority() const { return touchPriority_; }
    void setSwallowsTouches(bool swallows) { swallowsTouches_ = swallows; }
    bool isSwallowsTouches() const { return swallowsTouches_; }
    // Adds this layer's handler with its priority and swallowing; override to register otherwise.
    virtual void registerWithTouchDispatcher();

    void setKeypadEnabled(bool enabled);
    bool isKeypadEnabled() const { return keypadEnabled_; }

    void onEnter() override;
    void onExit() override;

private:
    void unregisterTouches();
    void unregisterKeypad();

    bool touchEnabled_ = false;
    int touchPriority_ = 0;
    bool swallowsTouches_ = true;
    bool keypadEnabled_ = false;
};
