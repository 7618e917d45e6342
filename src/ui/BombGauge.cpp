#include "ui/BombGauge.h"

#include <cmath>
#include <numbers>

#include "engine/render/DrawList.h"

RefPtr<BombGauge> BombGauge::create() { return makeRef<BombGauge>(); }

int BombGauge::strokeCount(float value) {
    int count = 0;
    while (count < 2 * value && count < kMaxStrokes) ++count;
    return count;
}

void BombGauge::draw(DrawList& list, const AffineTransform& transform) {
    const Vec2 centre{100, 100};
    int strokes = strokeCount(shownValue);
    for (int i = 0; i < strokes; ++i) {
        double a = (i - 180) * 0.5 * std::numbers::pi / 180;
        Vec2 direction{static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a))};
        list.addLine(transform.apply(centre + direction * 28), transform.apply(centre + direction * 38), kColor, 1);
    }
}
