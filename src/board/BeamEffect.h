#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Layer.h"

class DrawList;

// A textured beam between two points of the board (node units). The board decides when one
// appears and removes it; the beam itself carries no rule.
class BeamEffect : public Layer {
public:
    static RefPtr<BeamEffect> create(Point start, Point end, float width, Color4B color, const std::string& texture);

    // Beams brighten what lies below them.
    static constexpr BlendFunc kBlend{BlendFunc::OneMinusDstColor, BlendFunc::One};

    Point beamStart;
    Point beamEnd;
    float beamWidth = 1;
    Color4B beamColor{255, 255, 255, 255};
    RefPtr<SpriteFrame> beamTexture;

    void draw(DrawList& list, const AffineTransform& transform) override;

protected:
    BeamEffect() = default;
    bool initWithLine(Point start, Point end, float width, Color4B color, const std::string& texture);
    // Last step of initialisation.
    virtual void initial() {}
    // One strip 2w thick from s to e whose caps reach w beyond both ends: the texture's left half
    // over the start cap, its middle column along the body, its right half over the end cap.
    void drawLine(DrawList& list, const AffineTransform& transform, Point s, Point e, float w) const;
};
