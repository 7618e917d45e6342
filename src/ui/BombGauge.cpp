/*
 * Draws a ring gauge from scratch on each call: the value becomes a stroke count, and each stroke
 * becomes a thin quad computed in window space and added to the draw list.
 */
#include "ui/BombGauge.h"

#include <cmath>
#include <numbers>

#include "engine/render/DrawList.h"
#include "engine/render/SpriteFrameCache.h"
#include "ui/Gauge.h"

RefPtr<BombGauge> BombGauge::create() {
    auto gauge = makeRef<BombGauge>();
    gauge->white_ = SpriteFrameCache::getInstance().spriteFrameByName(Gauge::kBarPicture);
    return gauge;
}

int BombGauge::strokeCount(float value) {
    // A started half unit counts in full: 0.3 gives 1 stroke, 90 gives 180, and zero or less gives
    // none.
    int count = 0;
    while (count < 2 * value && count < kMaxStrokes) ++count;
    return count;
}

void BombGauge::draw(DrawList& list, const AffineTransform& transform) {
    RefPtr<Texture2D> texture = white_ ? white_->texture() : nullptr;
    BlendFunc blend = texture ? texture->defaultBlendFunc() : BlendFunc{};
    Vec2 middle;  // of the white picture: every texel sampled around it is white
    if (white_) {
        Vec2 corner[4];
        white_->cornerTexCoords(corner);
        middle = (corner[0] + corner[2]) * 0.5f;
    }
    const Vec2 centre{100, 100};
    int strokes = strokeCount(shownValue);
    for (int i = 0; i < strokes; ++i) {
        // Stroke 0 has an angle of -90 degrees, which points to (0, 1), straight up; stroke 180
        // has 0 degrees and points right, a quarter turn clockwise.
        double a = (i - 180) * 0.5 * std::numbers::pi / 180;
        Vec2 direction{static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a))};
        Vec2 from = transform.apply(centre + direction * 28), to = transform.apply(centre + direction * 38);
        Vec2 along = to - from;
        float length = along.length();
        // A transform that shrinks the stroke to a point would otherwise cause a division by zero
        // below.
        if (length <= 0) continue;
        Vec2 across = Vec2(-along.y, along.x) * (0.5f / length);  // half a window point each side
        const Vertex corners[4] = {{from - across, middle, kColor}, {from + across, middle, kColor},
                                   {to + across, middle, kColor}, {to - across, middle, kColor}};
        list.addQuad(texture, blend, corners);
    }
}
