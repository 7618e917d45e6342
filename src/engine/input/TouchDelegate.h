#pragma once

class Touch;

// A targeted touch handler: it is offered each new touch and follows the touches it claims.
// Removes itself from the dispatcher when destroyed.
class TouchDelegate {
public:
    virtual ~TouchDelegate();
    // True claims the touch: its moves and its end come here.
    virtual bool ccTouchBegan(Touch* touch) { (void)touch; return false; }
    virtual void ccTouchMoved(Touch* touch) { (void)touch; }
    virtual void ccTouchEnded(Touch* touch) { (void)touch; }
    virtual void ccTouchCancelled(Touch* touch) { (void)touch; }
};
