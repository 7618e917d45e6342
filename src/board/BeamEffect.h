#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Layer.h"

// A textured beam between two points of the board (node units). The board decides when one
// appears and removes it; the beam itself carries no rule.
class BeamEffect : public Layer {
public:
    static RefPtr<BeamEffect> create(Point start, Point end, float width, Color4B color, const std::string& texture);

    Point beamStart;
    Point beamEnd;
    float beamWidth = 1;
    Color4B beamColor{255, 255, 255, 255};
    RefPtr<SpriteFrame> beamTexture;

protected:
    BeamEffect() = default;
    bool initWithLine(Point start, Point end, float width, Color4B color, const std::string& texture);
    // Last step of initialisation.
    virtual void initial() {}
};
