/*
 * Draws a thick textured line with a cap at each end as one batch of triangles. Creation stores
 * the ends, width, colour and frame, then calls initial as a hook for subclasses; draw rebuilds
 * the vertices from those fields on each call, so changing a field changes the next picture.
 */
#include "board/BeamEffect.h"

#include "engine/render/DrawList.h"
#include "engine/render/SpriteFrameCache.h"

RefPtr<BeamEffect> BeamEffect::create(Point start, Point end, float width, Color4B color, const std::string& texture) {
    RefPtr<BeamEffect> beam(new BeamEffect());
    beam->initWithLine(start, end, width, color, texture);
    return beam;
}

bool BeamEffect::initWithLine(Point start, Point end, float width, Color4B color, const std::string& texture) {
    beamStart = start;
    beamEnd = end;
    beamWidth = width;
    beamColor = color;
    beamTexture = SpriteFrameCache::getInstance().spriteFrameOrPlaceholder(texture);
    initial();
    return true;
}

void BeamEffect::draw(DrawList& list, const AffineTransform& transform) {
    drawLine(list, transform, beamStart, beamEnd, beamWidth);
}

void BeamEffect::drawLine(DrawList& list, const AffineTransform& transform, Point s, Point e, float w) const {
    const Point d = e - s;
    const float length = d.length();
    // Equal ends give no direction, and the division below would be by zero.
    if (length <= 0 || !beamTexture) return;
    // From (0, 0) to (100, 0) with w = 10, u is (10, 0) and n is (0, 10): the strip covers x from
    // -10 to 110 and y from -10 to 10.
    const Point u = d * (w / length);
    const Point n(-u.y, u.x);

    // (s, t) of the strip inside the frame's part of the texture; t = 0 is the picture's top row.
    Vec2 c[4];  // bottom-left, bottom-right, top-right, top-left
    beamTexture->cornerTexCoords(c);
    auto tex = [&c](float s, float t) {
        const Vec2 top = c[3] + (c[2] - c[3]) * s;
        const Vec2 bottom = c[0] + (c[1] - c[0]) * s;
        return top + (bottom - top) * t;
    };
    const Point positions[8] = {s - u - n, s - u + n, s - n, s + n, e - n, e + n, e + u - n, e + u + n};
    const float columns[8] = {0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1};
    Vertex strip[8];
    for (int k = 0; k < 8; ++k)
        strip[k] = {transform.apply(positions[k]), tex(columns[k], static_cast<float>(k % 2)), beamColor};
    // The strip as the six triangles it is made of.
    Vertex triangles[18];
    // Each three neighbouring vertices form a triangle, so eight vertices give six.
    for (int k = 0; k < 6; ++k) {
        triangles[3 * k] = strip[k];
        triangles[3 * k + 1] = strip[k + 1];
        triangles[3 * k + 2] = strip[k + 2];
    }
    list.addTriangles(beamTexture->texture(), kBlend, triangles, 18);
}
