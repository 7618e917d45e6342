/*
 * Declares scaling to fixed values and scaling by factors. Both use the same update; the factor
 * form works out its end values when it starts, since they depend on the node's scale then.
 */
#pragma once

#include "engine/action/ActionInterval.h"

// Scales the node to the given x and y scale.
class ScaleTo : public ActionInterval {
public:
    static RefPtr<ScaleTo> create(float duration, float scale) { return makeRef<ScaleTo>(duration, scale, scale); }
    static RefPtr<ScaleTo> create(float duration, float sx, float sy) { return makeRef<ScaleTo>(duration, sx, sy); }
    ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // The end values have no default because the constructor sets them.
    float startX_ = 1, startY_ = 1, endX_, endY_;
};

// Multiplies the node's scale by the factors.
class ScaleBy : public ScaleTo {
public:
    static RefPtr<ScaleBy> create(float duration, float factor) { return makeRef<ScaleBy>(duration, factor, factor); }
    static RefPtr<ScaleBy> create(float duration, float fx, float fy) { return makeRef<ScaleBy>(duration, fx, fy); }
    // The factors passed to the base are only initial end values; startWithTarget replaces them
    // with products.
    ScaleBy(float duration, float fx, float fy) : ScaleTo(duration, fx, fy), factorX_(fx), factorY_(fy) {}
    void startWithTarget(Node* target) override;

private:
    // Kept apart from endX_ and endY_, which each start overwrites, so the action can run again.
    float factorX_, factorY_;
};
