#pragma once

// Easing curves: progress 0..1 in, eased progress out. Each gives exactly 0 at 0 and 1 at 1.
namespace easing {
float bounceOut(float t);
// Slow start and slow end: half of (2t)^rate, mirrored for the second half.
float inOut(float t, float rate);
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
// period: the length of one wobble as a fraction of the whole (0.3 is the usual).
float elasticOut(float t, float period = 0.3f);
float elasticInOut(float t, float period = 0.3f);
}
