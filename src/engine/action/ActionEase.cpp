/*
 * Gives an inner interval action a bent sense of time. The wrapper alone is stepped:
 * ActionInterval::step turns its elapsed time into progress, update passes that through the
 * subclass's ease, and the inner action's update applies the result. Nothing here steps the inner
 * action, so its own elapsed time plays no part.
 */
#include "engine/action/ActionEase.h"

#include "engine/action/Easing.h"

// The base is initialised before inner_, so the duration is read before the move empties the
// parameter.
ActionEase::ActionEase(RefPtr<ActionInterval> inner)
    : ActionInterval(inner ? inner->getDuration() : 0), inner_(std::move(inner)) {}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

// Undoes the start in reverse: the inner action stops while the wrapper still has its target.
void ActionEase::stop() {
    if (inner_) inner_->stop();
    ActionInterval::stop();
}

// The eased value is passed on unclamped, so the inner action must cope with progress outside 0 to
// 1.
void ActionEase::update(float t) {
    if (inner_) inner_->update(ease(t));
}

namespace {
template <class E, class... A>
RefPtr<E> makeEase(RefPtr<ActionInterval> action, A... args) {
    // A null action gives a null easing, so callers of create must be ready for null.
    if (!action) return nullptr;
    return makeRef<E>(std::move(action), args...);
}
}

RefPtr<EaseBounceOut> EaseBounceOut::create(RefPtr<ActionInterval> a) { return makeEase<EaseBounceOut>(std::move(a)); }
float EaseBounceOut::ease(float t) const { return easing::bounceOut(t); }

RefPtr<EaseInOut> EaseInOut::create(RefPtr<ActionInterval> a, float rate) { return makeEase<EaseInOut>(std::move(a), rate); }
float EaseInOut::ease(float t) const { return easing::inOut(t, rate_); }

RefPtr<EaseExponentialIn> EaseExponentialIn::create(RefPtr<ActionInterval> a) {
    return makeEase<EaseExponentialIn>(std::move(a));
}
float EaseExponentialIn::ease(float t) const { return easing::exponentialIn(t); }

RefPtr<EaseExponentialOut> EaseExponentialOut::create(RefPtr<ActionInterval> a) {
    return makeEase<EaseExponentialOut>(std::move(a));
}
float EaseExponentialOut::ease(float t) const { return easing::exponentialOut(t); }

RefPtr<EaseExponentialInOut> EaseExponentialInOut::create(RefPtr<ActionInterval> a) {
    return makeEase<EaseExponentialInOut>(std::move(a));
}
float EaseExponentialInOut::ease(float t) const { return easing::exponentialInOut(t); }

RefPtr<EaseElasticOut> EaseElasticOut::create(RefPtr<ActionInterval> a, float period) {
    return makeEase<EaseElasticOut>(std::move(a), period);
}
float EaseElasticOut::ease(float t) const { return easing::elasticOut(t, period_); }

RefPtr<EaseElasticInOut> EaseElasticInOut::create(RefPtr<ActionInterval> a, float period) {
    return makeEase<EaseElasticInOut>(std::move(a), period);
}
float EaseElasticInOut::ease(float t) const { return easing::elasticInOut(t, period_); }
