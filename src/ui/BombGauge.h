#pragma once

#include "engine/render/SpriteFrame.h"
#include "engine/scene/Layer.h"

// The ring of the board's bomb gauge: two radial strokes for each unit of shownValue (0 to
// 360), half a degree apart, from the top of the circle around (100, 100) growing clockwise
// between radii 28 and 38; closed at 360. A stroke is a quad one window point wide that samples
// the middle of the bar gauges' plain white picture (Gauge::kBarPicture), so the ring draws
// together with the sheet that holds it; without that picture the strokes are plain fills.
class BombGauge : public Layer {
public:
    static constexpr int kMaxStrokes = 721;
    static constexpr Color4B kColor{180, 246, 4, 255};

    static RefPtr<BombGauge> create();

    // Written by the board every frame.
    float shownValue = 0;

    // The strokes a value draws.
    static int strokeCount(float value);

    void draw(DrawList& list, const AffineTransform& transform) override;

private:
    RefPtr<SpriteFrame> white_;  // null: plain fills
};
