/*
 * Maps linear progress to eased progress with closed formulas. Each curve first sends t at or
 * beyond the ends to exactly 0 or 1, because some of the formulas only come close there:
 * exponentialIn would give about 0.001 at 0. The code after that check can assume 0 < t < 1.
 */
#include "engine/action/Easing.h"

#include <cmath>

namespace easing {
namespace {
constexpr float kTwoPi = 6.28318530718f;
bool atEnd(float t) { return t <= 0 || t >= 1; }
float endValue(float t) { return t <= 0 ? 0.0f : 1.0f; }
}

float bounceOut(float t) {
    if (atEnd(t)) return endValue(t);
    constexpr float k = 7.5625f;
    if (t < 1 / 2.75f) return k * t * t;
    // Each later arc is the same parabola centred on its own low point: this one dips to 0.75 at
    // 1.5/2.75 and is back at 1 at 2/2.75.
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return k * t * t + 0.984375f;
}

float inOut(float t, float rate) {
    if (atEnd(t)) return endValue(t);
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, rate);
    return 1 - 0.5f * std::pow(2 - t, rate);
}

float exponentialIn(float t) {
    if (atEnd(t)) return endValue(t);
    return std::pow(2.0f, 10 * (t - 1));
}

float exponentialOut(float t) {
    if (atEnd(t)) return endValue(t);
    return 1 - std::pow(2.0f, -10 * t);
}

float exponentialInOut(float t) {
    if (atEnd(t)) return endValue(t);
    t *= 2;
    if (t < 1) return 0.5f * std::pow(2.0f, 10 * (t - 1));
    return 0.5f * (2 - std::pow(2.0f, -10 * (t - 1)));
}

float elasticOut(float t, float period) {
    if (atEnd(t)) return endValue(t);
    if (period <= 0) period = 0.3f;
    // A quarter-period shift makes the sine -1 at t = 0, so the curve starts from 0.
    float s = period / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / period) + 1;
}

float elasticInOut(float t, float period) {
    if (atEnd(t)) return endValue(t);
    if (period <= 0) period = 0.3f * 1.5f;
    float s = period / 4;
    // Now -1..1; at the middle the sine is -1 and both halves give 0.5, so they join.
    t = t * 2 - 1;
    float wave = std::sin((t - s) * kTwoPi / period);
    if (t < 0) return -0.5f * std::pow(2.0f, 10 * t) * wave;
    return 0.5f * std::pow(2.0f, -10 * t) * wave + 1;
}
}
