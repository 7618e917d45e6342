/*
 * Draws the bolt by recursion: each stretch is split at a displaced midpoint until the
 * displacement falls below lightningDetail.
 */
#include "board/Lightning.h"

#include <cstdlib>

RefPtr<Lightning> Lightning::create(Point start, Point end, float width, Color4B color, const std::string& texture) {
    RefPtr<Lightning> bolt(new Lightning());
    bolt->initWithLine(start, end, width, color, texture);
    return bolt;
}

void Lightning::draw(DrawList& list, const AffineTransform& transform) {
    drawLightning(list, transform, beamStart, beamEnd, lightningDisplacement);
}

void Lightning::drawLightning(DrawList& list, const AffineTransform& transform, Point a, Point b, float d) {
    // With the defaults 200 halves to 12.5 in four splits, giving 16 segments; the detail must
    // stay above zero or the recursion would not end.
    if (d < lightningDetail) {
        drawLine(list, transform, a, b, beamWidth);
        return;
    }
    // x first, then y.
    const long r1 = static_cast<long>(shape_());
    const long r2 = static_cast<long>(shape_());
    // Each offset lies between -0.5 and 0.49 of d.
    const Point m((a.x + b.x) / 2 + static_cast<float>(r1 % 100 - 50) / 100 * d,
                  (a.y + b.y) / 2 + static_cast<float>(r2 % 100 - 50) / 100 * d);
    drawLightning(list, transform, a, m, d / 2);
    drawLightning(list, transform, b, m, d / 2);
}
