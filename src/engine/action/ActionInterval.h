#pragma once

#include "engine/action/Action.h"

// An action spread over its duration. Every step adds the frame's dt to the elapsed time, the
// first step included; the step that reaches the duration applies progress 1 exactly.
class ActionInterval : public FiniteTimeAction {
public:
    // Slack for sums of frame times that come out a hair short of a duration.
    static constexpr double kTimeSlack = 1e-6;

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    double getElapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(float duration) { duration_ = duration > 0 ? duration : 0; }

private:
    double elapsed_ = 0;
};

// Linear blend that gives the end value itself at t = 1.
template <class T>
T lerpTo(T from, T to, float t) {
    return t == 1.0f ? to : from + (to - from) * t;
}
