#pragma once

#include "ui/Gauge.h"

// The bar gauge with a round end: the body repeats the picture's left column, and a cap half
// the bar's height wide shows the whole picture beyond the filled end (also at rate 0).
class RoundGauge : public Gauge {
public:
    static constexpr const char* kRoundBarPicture = "bar_round_to_level_on_profile.png";

    static RefPtr<RoundGauge> create(const Rect& rect, float rate);

protected:
    void drawTexture(DrawList& list, const AffineTransform& transform) override;
};
