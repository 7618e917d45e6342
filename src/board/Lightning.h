#pragma once

#include "board/BeamEffect.h"

// The flickering bolt of the fire items, from one end of a row or column to the other.
class Lightning : public BeamEffect {
public:
    static RefPtr<Lightning> create(Point start, Point end, float width, Color4B color, const std::string& texture);

    float lightningDetail = 20.0f;
    float lightningDisplacement = 200.0f;

protected:
    Lightning() = default;
};
