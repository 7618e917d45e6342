#pragma once

#include <random>

#include "board/BeamEffect.h"

// The flickering bolt of the fire items, from one end of a row or column to the other: split
// at randomly displaced midpoints down to segments shorter than the detail, a new shape every
// frame. The shape draws from the bolt's own random numbers, never the game's: what is drawn
// (or whether a frame is drawn at all) must not change the board's later draws.
class Lightning : public BeamEffect {
public:
    static RefPtr<Lightning> create(Point start, Point end, float width, Color4B color, const std::string& texture);

    float lightningDetail = 20.0f;
    float lightningDisplacement = 200.0f;

    void draw(DrawList& list, const AffineTransform& transform) override;

protected:
    Lightning() = default;

private:
    void drawLightning(DrawList& list, const AffineTransform& transform, Point a, Point b, float displacement);

    std::minstd_rand shape_;
};
