/*
 * Declares opacity fades that share one interpolation and differ in where they begin: at the
 * node's current opacity, at 0 or at 255.
 */
#pragma once

#include <cstdint>

#include "engine/action/ActionInterval.h"

// Changes the node's opacity to a value.
class FadeTo : public ActionInterval {
public:
    static RefPtr<FadeTo> create(float duration, std::uint8_t opacity) { return makeRef<FadeTo>(duration, opacity); }
    FadeTo(float duration, std::uint8_t opacity) : ActionInterval(duration), end_(opacity) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Floats, so that progress between two opacity levels is not cut off before rounding. end_ is
    // fixed at construction, while start_ is set again on each start.
    float start_ = 255, end_;
};

// Fades from transparent to opaque.
class FadeIn : public FadeTo {
public:
    static RefPtr<FadeIn> create(float duration) { return makeRef<FadeIn>(duration); }
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
    void startWithTarget(Node* target) override;
};

// Fades from opaque to transparent.
class FadeOut : public FadeTo {
public:
    static RefPtr<FadeOut> create(float duration) { return makeRef<FadeOut>(duration); }
    // Only the end goes to the base; the start of 255 is set in startWithTarget.
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
    void startWithTarget(Node* target) override;
};
