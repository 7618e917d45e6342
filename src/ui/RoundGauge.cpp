/*
 * Draws the filled part of a bar as one strip of six corners: a straight body up to the rate, then
 * a round cap beyond it.
 */
#include "ui/RoundGauge.h"

RefPtr<RoundGauge> RoundGauge::create(const Rect& rect, float rate) {
    auto gauge = makeRef<RoundGauge>();
    gauge->init(rect, rate, Color4B{255, 255, 255, 255}, kRoundBarPicture);
    return gauge;
}

void RoundGauge::drawTexture(DrawList& list, const AffineTransform& transform) {
    const Rect& r = gaugeRect_;
    float end = r.minX() + r.size.width * gaugeRate_;
    // A bar 100 wide and 20 high at rate 0.5 ends its body at 50 and its cap at 60.
    float cap = end + r.size.height / 2;
    Color4B c = gaugeColor_;
    drawStrip(list, transform,
              {{{r.minX(), r.minY()}, {0, 0}, c},
               {{r.minX(), r.maxY()}, {0, 1}, c},
               {{end, r.minY()}, {0, 0}, c},
               {{end, r.maxY()}, {0, 1}, c},
               {{cap, r.minY()}, {1, 0}, c},
               {{cap, r.maxY()}, {1, 1}, c}});
}
