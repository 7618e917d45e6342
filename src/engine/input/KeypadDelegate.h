#pragma once

// Receives the device keys (the back key, the menu key). Removes itself from the dispatcher
// when destroyed.
class KeypadDelegate {
public:
    virtual ~KeypadDelegate();
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};
