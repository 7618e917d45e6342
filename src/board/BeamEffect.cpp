#include "board/BeamEffect.h"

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
