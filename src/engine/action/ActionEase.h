/*
 * Declares a family of easings that differ just in the curve they supply. ActionEase handles
 * starting, stopping and forwarding to the inner action, while each subclass overrides ease and,
 * where its curve needs one, stores a parameter fixed at construction. Objects are made through
 * the create functions, which refuse a null action.
 */
#pragma once

#include "engine/action/ActionInterval.h"

// Runs an interval action with its progress passed through an easing curve.
class ActionEase : public ActionInterval {
public:
    // Takes over the inner action's duration once, here; changing the inner duration later does
    // not alter the easing's.
    explicit ActionEase(RefPtr<ActionInterval> inner);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    // The pointer is borrowed: the easing keeps its own reference, and may return null if it was
    // constructed directly with none.
    ActionInterval* getInnerAction() const { return inner_.get(); }

protected:
    // Maps linear progress to the progress the inner action sees. It is const and gets just t, so
    // a curve keeps no state between frames.
    virtual float ease(float t) const = 0;

private:
    // Shared ownership keeps the inner action alive as long as the easing. It should not also be
    // run by itself, since both would drive its state.
    RefPtr<ActionInterval> inner_;
};

class EaseBounceOut : public ActionEase {
public:
    static RefPtr<EaseBounceOut> create(RefPtr<ActionInterval> action);
    using ActionEase::ActionEase;

protected:
    float ease(float t) const override;
};

// Eases in and out with the power `rate` (1 is linear).
class EaseInOut : public ActionEase {
public:
    static RefPtr<EaseInOut> create(RefPtr<ActionInterval> action, float rate);
    // Reads the duration through the base constructor, so rate_ has no effect on how long the
    // action lasts.
    EaseInOut(RefPtr<ActionInterval> action, float rate) : ActionEase(std::move(action)), rate_(rate) {}
    float getRate() const { return rate_; }

protected:
    float ease(float t) const override;

private:
    float rate_;
};

class EaseExponentialIn : public ActionEase {
public:
    static RefPtr<EaseExponentialIn> create(RefPtr<ActionInterval> action);
    using ActionEase::ActionEase;

protected:
    float ease(float t) const override;
};

class EaseExponentialOut : public ActionEase {
public:
    static RefPtr<EaseExponentialOut> create(RefPtr<ActionInterval> action);
    using ActionEase::ActionEase;

protected:
    float ease(float t) const override;
};

class EaseExponentialInOut : public ActionEase {
public:
    static RefPtr<EaseExponentialInOut> create(RefPtr<ActionInterval> action);
    using ActionEase::ActionEase;

protected:
    float ease(float t) const override;
};

// Elastic easings wobble around the end; the period is the wobble's length as a fraction of
// the duration.
class EaseElasticOut : public ActionEase {
public:
    // The default period of 0.3 on a 2 second action means a wobble 0.6 seconds long.
    static RefPtr<EaseElasticOut> create(RefPtr<ActionInterval> action, float period = 0.3f);
    EaseElasticOut(RefPtr<ActionInterval> action, float period) : ActionEase(std::move(action)), period_(period) {}
    float getPeriod() const { return period_; }

protected:
    float ease(float t) const override;

private:
    float period_;
};

class EaseElasticInOut : public ActionEase {
public:
    static RefPtr<EaseElasticInOut> create(RefPtr<ActionInterval> action, float period = 0.3f);
    EaseElasticInOut(RefPtr<ActionInterval> action, float period) : ActionEase(std::move(action)), period_(period) {}
    float getPeriod() const { return period_; }

protected:
    float ease(float t) const override;

private:
    float period_;
};
