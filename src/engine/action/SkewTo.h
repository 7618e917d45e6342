#pragma once

#include "engine/action/ActionInterval.h"

// Skews the node to angles (degrees) along x and y.
class SkewTo : public ActionInterval {
public:
    static RefPtr<SkewTo> create(float duration, float sx, float sy) { return makeRef<SkewTo>(duration, sx, sy); }
    SkewTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float startX_ = 0, startY_ = 0, endX_, endY_;
};

// Skews the node by angles (degrees).
class SkewBy : public SkewTo {
public:
    static RefPtr<SkewBy> create(float duration, float dx, float dy) { return makeRef<SkewBy>(duration, dx, dy); }
    SkewBy(float duration, float dx, float dy) : SkewTo(duration, dx, dy), deltaX_(dx), deltaY_(dy) {}
    void startWithTarget(Node* target) override;

private:
    float deltaX_, deltaY_;
};
