#pragma once

#include "engine/action/ActionInterval.h"
#include "engine/core/Geometry.h"

// The two control points and the end of a cubic Bézier curve.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// Moves the node along a cubic Bézier curve whose points are relative to its start.
class BezierBy : public ActionInterval {
public:
    static RefPtr<BezierBy> create(float duration, const BezierConfig& config) {
        return makeRef<BezierBy>(duration, config);
    }
    BezierBy(float duration, const BezierConfig& config) : ActionInterval(duration), config_(config) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierConfig config_;  // relative to start_ while running
    Vec2 start_, end_;
};

// Moves the node along a cubic Bézier curve to absolute points.
class BezierTo : public BezierBy {
public:
    static RefPtr<BezierTo> create(float duration, const BezierConfig& config) {
        return makeRef<BezierTo>(duration, config);
    }
    BezierTo(float duration, const BezierConfig& config) : BezierBy(duration, config), absolute_(config) {}
    void startWithTarget(Node* target) override;

private:
    BezierConfig absolute_;
};
