#pragma once

#include "engine/action/ActionInterval.h"

// Turns the node to an angle (degrees, clockwise): from its angle within one turn, by the
// difference brought once within ±180, so a plain angle is reached the short way round.
class RotateTo : public ActionInterval {
public:
    static RefPtr<RotateTo> create(float duration, float degrees) { return makeRef<RotateTo>(duration, degrees); }
    RotateTo(float duration, float degrees) : ActionInterval(duration), angle_(degrees) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float angle_, start_ = 0, end_ = 0;
};

// Turns the node by an angle (degrees, clockwise).
class RotateBy : public RotateTo {
public:
    static RefPtr<RotateBy> create(float duration, float degrees) { return makeRef<RotateBy>(duration, degrees); }
    RotateBy(float duration, float degrees) : RotateTo(duration, degrees) {}
    void startWithTarget(Node* target) override;
};
