/*
 * Scrolls and zooms a container node behind a fixed window; the container's position is the scroll
 * offset. One finger drags: its moves go through setContentOffset and leave time and distance
 * samples, from which the release gets the speed of a flick, unless the content lies past an end
 * and springs back. Two fingers pinch through setZoomScale. The per-frame ticks of flick and
 * animated move give way once dragging_ is set, and offset changes are reported through didScroll.
 * A container has to be set before offsets, limits or zoom are used, since these read it
 * unchecked.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/action/CallFunc.h"
#include "engine/action/MoveTo.h"
#include "engine/action/Sequence.h"
#include "engine/input/Touch.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/render/DrawList.h"
#include "ui/Common.h"

RefPtr<ScrollView> ScrollView::create(Size viewSize, RefPtr<Node> container) {
    auto view = makeRef<ScrollView>();
    view->init(viewSize, std::move(container));
    return view;
}

ScrollView::ScrollView() {
    setTouchPriority(TouchDispatcher::kScrollPriority);
    setSwallowsTouches(false);
    setTouchEnabled(true);
}

void ScrollView::init(Size viewSize, RefPtr<Node> container) {
    setViewSize(viewSize);
    setContainer(container ? std::move(container) : Node::create());
}

void ScrollView::setViewSize(Size size) {
    viewSize_ = size;
    // The call names Node because this class's own setContentSize would size the container instead
    // of the view.
    Node::setContentSize(size);
}

void ScrollView::setContainer(RefPtr<Node> container) {
    // A null is ignored, so a container once set can be replaced but not taken away, which the
    // unchecked reads of container_ rely on.
    if (!container || container == container_) return;
    if (container_) container_->removeFromParent();
    container_ = std::move(container);
    // With the anchor at the lower left corner, the position is that corner and scaling leaves it
    // in place, as the limit formulas assume.
    container_->ignoreAnchorPointForPosition(true);
    container_->setAnchorPoint({0, 0});
    addChild(container_);
}

void ScrollView::setContentSize(Size size) {
    if (container_) container_->setContentSize(size);
}

Size ScrollView::getContainerSize() const { return container_ ? container_->getContentSize() : Size{}; }

// ---- offsets

Vec2 ScrollView::getContentOffset() const { return container_->getPosition(); }

// The offset at which the content's far edge meets the view's far edge. A view 400 high over
// content 1000 high gives -600 before ccop; content 100 high gives 300, the same as the maximum,
// so short content has a single resting place.
Vec2 ScrollView::minContainerOffset() const {
    Size c = getContainerSize();
    Point p = Common::sharedUtil().ccop(viewSize_.width - c.width * container_->getScaleX(),
                                        viewSize_.height - c.height * container_->getScaleY());
    return p;
}

Vec2 ScrollView::maxContainerOffset() const {
    // A container smaller than the view stays at its far end (the top of a vertical list).
    Size c = getContainerSize();
    float w = c.width * container_->getScaleX(), h = c.height * container_->getScaleY();
    return Common::sharedUtil().ccop(w < viewSize_.width ? viewSize_.width - w : 0,
                                     h < viewSize_.height ? viewSize_.height - h : 0);
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    if (!bounceable_) {
        Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
        // std::clamp requires a lower bound that is not above the upper one, hence the inner
        // std::max.
        offset = {std::clamp(offset.x, lo.x, std::max(lo.x, hi.x)), std::clamp(offset.y, lo.y, std::max(lo.y, hi.y))};
    }
    container_->setPosition(offset);
    didScroll();
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration) {
    // An earlier move has to go first: two actions would both set the position, and the old one's
    // final callback would unschedule the new one's tick.
    stopAnimatedMove();
    auto move = Sequence::create(MoveTo::create(duration, offset), CallFunc::create([this] { stoppedAnimatedScroll(); }));
    move->setTag(kAnimatedMoveTag);
    container_->runAction(move);
    // The action moves the container without passing through setContentOffset, so this tick
    // reports the scrolling while it runs.
    schedule(schedule_selector(&ScrollView::performedAnimatedScroll));
}

void ScrollView::performedAnimatedScroll(float) {
    // A finger on the view ends only the reporting here. The action itself runs on until the
    // finger's first move stops it or it finishes.
    if (dragging_) {
        unschedule(schedule_selector(&ScrollView::performedAnimatedScroll));
        return;
    }
    didScroll();
}

void ScrollView::stoppedAnimatedScroll() {
    unschedule(schedule_selector(&ScrollView::performedAnimatedScroll));
    // Reports the final offset, which the last tick may have come too early to see.
    didScroll();
}

void ScrollView::stopAnimatedMove() {
    container_->stopActionByTag(kAnimatedMoveTag);
    unschedule(schedule_selector(&ScrollView::performedAnimatedScroll));
}

void ScrollView::relocateContainer(bool animated) {
    Vec2 old = getContentOffset(), lo = minContainerOffset(), hi = maxContainerOffset();
    Vec2 target = old;
    // Only the scrolling axes are pulled back; Both passes the two tests. With limits -600 and 0,
    // an offset of 40 becomes 0 and one of -650 becomes -600.
    if (direction_ != Vertical) target.x = std::min(std::max(target.x, lo.x), hi.x);
    if (direction_ != Horizontal) target.y = std::min(std::max(target.y, lo.y), hi.y);
    if (target != old) setContentOffset(target, animated);
}

bool ScrollView::isBeyondLimits(bool vertical) const {
    Vec2 p = getContentOffset(), lo = minContainerOffset(), hi = maxContainerOffset();
    // The comparisons are strict, so content resting exactly on a limit counts as inside and
    // starts no spring-back.
    return vertical ? (p.y > hi.y || p.y < lo.y) : (p.x > hi.x || p.x < lo.x);
}

void ScrollView::springBackIfBeyond() {
    if (isBeyondLimits(false) || isBeyondLimits(true)) relocateContainer(true);
}

void ScrollView::didScroll() {
    if (delegate_) delegate_->scrollViewDidScroll(this);
}

// ---- zoom

float ScrollView::getZoomScale() const { return container_->getScale(); }

void ScrollView::setZoomScale(float scale) {
    // Both scale limits start at 1, so zooming has no effect until a wider range is set. The inner
    // std::max keeps the bounds in order if the maximum is below the minimum.
    scale = std::clamp(scale, minScale_, std::max(minScale_, maxScale_));
    if (container_->getScale() == scale) return;
    // The point between the fingers (or the view's centre) stays where it is.
    Vec2 centre = touchLength_ == 0 ? Vec2(viewSize_.width / 2, viewSize_.height / 2) : touchPoint_;
    // The fixed point is noted in container coordinates before the scale changes and mapped back
    // afterwards; the offset then makes up for its drift. With the container at 0, going from
    // scale 1 to 2 around 100 moves the point to 200, so the offset changes by -100.
    Vec2 inContainer = container_->convertToNodeSpace(convertToWorldSpace(centre));
    container_->setScale(scale);
    Vec2 moved = convertToNodeSpace(container_->convertToWorldSpace(inContainer));
    if (delegate_) delegate_->scrollViewDidZoom(this);
    setContentOffset(getContentOffset() + (centre - moved));
}

// ---- touches

Rect ScrollView::getViewRect() const { return {convertToWorldSpace({0, 0}), viewSize_}; }

bool ScrollView::isVisibleOnScreen() const {
    // A node's own flag says nothing about its parents, and a hidden ancestor hides this view too,
    // so the whole chain is walked.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool ScrollView::holds(const Touch* touch) const {
    return std::any_of(touches_.begin(), touches_.end(), [touch](const RefPtr<Touch>& t) { return t.get() == touch; });
}

void ScrollView::forget(const Touch* touch) {
    std::erase_if(touches_, [touch](const RefPtr<Touch>& t) { return t.get() == touch; });
}

double ScrollView::sampleTime(const Touch* touch) { return touch->getTimestamp() * 1000; }

ScrollView::Sample ScrollView::sampleSince(const Touch* touch) const {
    return {sampleTime(touch) - lastSampleTime_, convertTouchToNodeSpace(touch) - lastSampleLocation_};
}

void ScrollView::recordSample(const Touch* touch) {
    // The slots form a ring: the fifth move (count 4) overwrites slot 0. The sample is taken
    // before the last time and place are updated below, since it is measured from them.
    samples_[static_cast<std::size_t>(sampleCount_ % kSampleSlots)] = sampleSince(touch);
    ++sampleCount_;
    lastSampleTime_ = sampleTime(touch);
    lastSampleLocation_ = convertTouchToNodeSpace(touch);
}

bool ScrollView::ccTouchBegan(Touch* touch) {
    // A third finger is refused, and so is a second one once a drag has moved, so a drag cannot
    // turn into a pinch halfway.
    if (!isVisibleOnScreen() || touches_.size() >= 2 || touchMoved_) return false;
    if (!getViewRect().containsPoint(touch->getLocation())) return false;
    touches_.push_back(RefPtr<Touch>(touch));
    // Measuring starts afresh with this touch; samples left in the slots are not counted.
    sampleCount_ = 0;
    lastSampleTime_ = sampleTime(touch);
    lastSampleLocation_ = convertTouchToNodeSpace(touch);
    if (touches_.size() == 1) {
        touchPoint_ = convertTouchToNodeSpace(touch);
        touchMoved_ = false;
        // This also stops a running flick, whose next tick sees the flag and unschedules itself.
        dragging_ = true;
    } else {
        Vec2 a = convertTouchToNodeSpace(touches_[0].get()), b = convertTouchToNodeSpace(touches_[1].get());
        // The midpoint becomes the point that setZoomScale holds still, and the distance is the
        // base for the first zoom ratio.
        touchPoint_ = (a + b) * 0.5f;
        touchLength_ = a.distance(b);
        dragging_ = false;
    }
    touched_ = true;
    return true;
}

void ScrollView::ccTouchMoved(Touch* touch) {
    if (!holds(touch)) return;
    // When one finger of a pinch lifts, dragging_ is still false, so the remaining finger neither
    // drags nor zooms until all are up or a second one joins it.
    if (touches_.size() == 1 && dragging_) {
        recordSample(touch);
        if (!touchMoved_) stopAnimatedMove();  // the finger takes over from a spring-back
        touchMoved_ = true;
        Vec2 point = convertTouchToNodeSpace(touch);
        Vec2 move = point - touchPoint_;
        touchPoint_ = point;
        // Past an end the content follows the finger one third as far.
        if (isBeyondLimits(false)) move.x /= 3;
        if (isBeyondLimits(true)) move.y /= 3;
        // Outside the view the content stands still, but touchPoint_ has already been updated, so
        // a returning finger does not make the content jump.
        if (!getViewRect().containsPoint(touch->getLocation())) return;
        if (direction_ == Vertical) move.x = 0;
        if (direction_ == Horizontal) move.y = 0;
        setContentOffset(getContentOffset() + move);
    } else if (touches_.size() == 2 && !dragging_) {
        Vec2 a = convertTouchToNodeSpace(touches_[0].get()), b = convertTouchToNodeSpace(touches_[1].get());
        float length = a.distance(b);
        // Each event scales by the change since the previous one: fingers going from 100 to 150
        // apart ask for 1.5 times the present scale. A zero distance is skipped to avoid dividing
        // by it.
        if (touchLength_ > 0) setZoomScale(getZoomScale() * length / touchLength_);
        touchLength_ = length;
    }
}

// Turns the drag's samples into a release speed, their summed displacement over their summed time:
// 30 points in 60 ms give 0.5 points per millisecond. Past an end on the tested axis the content
// springs back instead of flicking.
void ScrollView::endDrag(const Touch* touch) {
    samples_[static_cast<std::size_t>(sampleCount_ % kSampleSlots)] = sampleSince(touch);
    sampleCount_ = std::min(sampleCount_, kSampleSlots - 1);
    double duration = 0;
    Vec2 displacement;
    for (int i = 0; i < sampleCount_; ++i) {
        duration += samples_[static_cast<std::size_t>(i)].duration;
        displacement += samples_[static_cast<std::size_t>(i)].displacement;
    }
    // Moves that took no measurable time give no speed (and no NaN).
    velocity_ = duration > 0 ? Vec2(static_cast<float>(displacement.x / duration),
                                    static_cast<float>(displacement.y / duration))
                             : Vec2();
    if (isBeyondLimits(scrollsVertically()))
        relocateContainer(true);
    else
        schedule(schedule_selector(&ScrollView::performedAnimatedScrollForTouchEnd));
}

void ScrollView::ccTouchEnded(Touch* touch) {
    touched_ = false;
    if (!holds(touch)) return;
    // Both tests count the finger that is lifting, so forget has to come after them.
    if (touches_.size() == 1 && touchMoved_)
        endDrag(touch);
    else if (touches_.size() == 1)
        springBackIfBeyond();  // a finger that stopped a flick past an end and lifted
    forget(touch);
    if (touches_.empty()) {
        // The flick or spring-back just started relies on this: its first tick would stop if it
        // still saw dragging_ set.
        dragging_ = false;
        touchMoved_ = false;
    }
}

void ScrollView::ccTouchCancelled(Touch* touch) {
    touched_ = false;
    if (!holds(touch)) return;
    // The touch is dropped without endDrag, so a cancelled drag starts no flick.
    forget(touch);
    if (touches_.empty()) {
        dragging_ = false;
        touchMoved_ = false;
        springBackIfBeyond();  // a cancelled drag leaves nothing past the ends
    }
}

void ScrollView::onExit() {
    touches_.clear();
    dragging_ = false;
    // If this stayed true, ccTouchBegan would refuse every touch after the view comes back.
    touchMoved_ = false;
    touched_ = false;
    Layer::onExit();
}

// ---- flick

bool ScrollView::isFlicking() const { return isScheduled(schedule_selector(&ScrollView::performedAnimatedScrollForTouchEnd)); }

void ScrollView::stopFlick() { unschedule(schedule_selector(&ScrollView::performedAnimatedScrollForTouchEnd)); }

void ScrollView::performedAnimatedScrollForTouchEnd(float dt) {
    if (dragging_) {
        stopFlick();
        return;
    }
    bool vertical = scrollsVertically();
    // A reference, so the slowing below is kept in velocity_ for the next frame. The speed is per
    // millisecond and dt in seconds: 0.5 over 1/60 s moves the content about 8.3 points.
    float& speed = vertical ? velocity_.y : velocity_.x;
    Vec2 offset = getContentOffset();
    (vertical ? offset.y : offset.x) += speed * 1000 * dt;
    setContentOffset(offset);
    // Asked after the move, so the frame that crosses an end already slows at the stronger rate.
    // Without bounce, setContentOffset has clamped the offset and this stays false.
    bool beyond = isBeyondLimits(vertical);
    // 5 % less every 1/60 s (twice as much past an end), for any frame rate.
    speed *= static_cast<float>(std::pow(beyond ? 0.475 : 0.95, static_cast<double>(dt) * 60));
    // A flick starting at 0.5 falls below 0.1 after 32 frames of 1/60 s, about half a second, if
    // it stays inside the limits.
    if (std::fabs(speed) < kMinFlickSpeed) {
        // The flick ends before the spring-back starts, so that the two do not both move the
        // container.
        stopFlick();
        if (beyond) relocateContainer(true);
    }
}

// ---- pausing and drawing

void ScrollView::pause(Ref*) {
    // An animated move is an action of the container, so it halts here. The loop goes one level
    // down, to the container's direct children.
    container_->pauseSchedulerAndActions();
    for (const auto& child : container_->getChildren()) child->pauseSchedulerAndActions();
}

void ScrollView::resume(Ref*) {
    for (const auto& child : container_->getChildren()) child->resumeSchedulerAndActions();
    container_->resumeSchedulerAndActions();
}

void ScrollView::visit(DrawList& list, const AffineTransform& parentTransform) {
    if (!isVisible() || !clippingToBounds_) {
        Layer::visit(list, parentTransform);
        return;
    }
    // Maps the view's own origin to the window to place the scissor; viewSize_ is already in
    // window points and is not scaled.
    AffineTransform toWindow = parentTransform.concat(nodeToParentTransform());
    list.pushScissor({toWindow.apply({0, 0}), viewSize_});
    Layer::visit(list, parentTransform);
    // Pairs with the push above, so that nodes drawn after this view are not clipped by it.
    list.popScissor();
}
