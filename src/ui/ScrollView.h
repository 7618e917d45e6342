#pragma once

#include <array>
#include <vector>

#include "engine/scene/Layer.h"
#include "ui/ScrollViewDelegate.h"

class Touch;

// A scrolling window onto a container node, with the game's own feel: a drag past the ends
// moves the content one third as far as the finger, a release there springs back in 0.15 s,
// and a release inside flicks on at the finger's measured speed, slowing by 5 % every 1/60 s.
//
// Units: the view size and the container's content size are window points; offsets and the
// container's position are the view's own units, which inside a node scaled by the screen
// scale s are window points ÷ s (so the limits are divided by s). The view's own content size
// is its view size; setContentSize sizes the container.
//
// Touches come at priority −129, one step ahead of the button menus, without swallowing them,
// so a touch on a row button reaches both the list and the button.
class ScrollView : public Layer {
public:
    enum Direction { Horizontal = 0, Vertical = 1, Both = 2 };
    static constexpr float kBounceDuration = 0.15f;
    // The flick stops below this speed (points per millisecond).
    static constexpr float kMinFlickSpeed = 0.1f;

    // A null container gives an empty node.
    static RefPtr<ScrollView> create(Size viewSize, RefPtr<Node> container = nullptr);
    ScrollView();

    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    void setBounceable(bool on) { bounceable_ = on; }
    bool isBounceable() const { return bounceable_; }
    void setClippingToBounds(bool on) { clippingToBounds_ = on; }
    bool isClippingToBounds() const { return clippingToBounds_; }
    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
    ScrollViewDelegate* getDelegate() const { return delegate_; }

    void setViewSize(Size size);
    Size getViewSize() const { return viewSize_; }
    Node* getContainer() const { return container_.get(); }
    void setContainer(RefPtr<Node> container);
    // Sizes the container (the scrolled content).
    void setContentSize(Size size) override;
    Size getContainerSize() const;

    // Moves the content to the offset (the container's position); animated, in 0.15 s.
    // Without bounce the offset is kept within the limits.
    void setContentOffset(Vec2 offset, bool animated = false);
    void setContentOffsetInDuration(Vec2 offset, float duration);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    // Springs the content back within the limits on the scrolling axes.
    void relocateContainer(bool animated);

    void setMinScale(float scale) { minScale_ = scale; }
    void setMaxScale(float scale) { maxScale_ = scale; }
    void setZoomScale(float scale);
    float getZoomScale() const;

    // A touch is down on the view (from its start to its end or cancellation).
    bool isTouched() const { return touched_; }
    bool isDragging() const { return dragging_; }
    bool isTouchMoved() const { return touchMoved_; }
    bool isFlicking() const;
    // The release speed in points per millisecond.
    Vec2 getVelocity() const { return velocity_; }
    // The view's rectangle in window points: its world position and its view size.
    Rect getViewRect() const;

    // Stops and resumes the content's own motion (flick, animated move).
    void pause(Ref* sender = nullptr);
    void resume(Ref* sender = nullptr);

    bool ccTouchBegan(Touch* touch) override;
    void ccTouchMoved(Touch* touch) override;
    void ccTouchEnded(Touch* touch) override;
    void ccTouchCancelled(Touch* touch) override;
    // A view leaving the screen mid-touch hears no end of it: it forgets the touches.
    void onExit() override;

    void visit(DrawList& list, const AffineTransform& parentTransform) override;

protected:
    // Every change of the offset ends here; the table view lays out its cells first.
    virtual void didScroll();
    bool isVisibleOnScreen() const;
    std::size_t touchCount() const { return touches_.size(); }
    // The scrolling axis is vertical (else horizontal).
    bool scrollsVertically() const { return direction_ == Vertical; }

private:
    struct Sample {
        double duration = 0;  // milliseconds
        Vec2 displacement;
    };
    static constexpr int kSampleSlots = 4;
    static constexpr int kAnimatedMoveTag = 0x5c011;

    void init(Size viewSize, RefPtr<Node> container);
    bool holds(const Touch* touch) const;
    void forget(const Touch* touch);
    // When the touch event happened, in milliseconds.
    static double sampleTime(const Touch* touch);
    Sample sampleSince(const Touch* touch) const;
    void recordSample(const Touch* touch);
    void endDrag(const Touch* touch);
    bool isBeyondLimits(bool vertical) const;
    void springBackIfBeyond();
    // The flick after a release, every frame.
    void performedAnimatedScrollForTouchEnd(float dt);
    void stopFlick();
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll();
    void stopAnimatedMove();

    Size viewSize_;
    RefPtr<Node> container_;
    Direction direction_ = Both;
    bool bounceable_ = true;
    bool clippingToBounds_ = true;
    float minScale_ = 1, maxScale_ = 1;
    ScrollViewDelegate* delegate_ = nullptr;

    std::vector<RefPtr<Touch>> touches_;  // at most two
    bool dragging_ = false;
    bool touchMoved_ = false;
    bool touched_ = false;
    Vec2 touchPoint_;
    float touchLength_ = 0;
    double lastSampleTime_ = 0;
    Vec2 lastSampleLocation_;
    std::array<Sample, kSampleSlots> samples_{};
    int sampleCount_ = 0;
    Vec2 velocity_;
};
