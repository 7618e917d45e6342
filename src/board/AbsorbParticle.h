#pragma once

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/scene/Sprite.h"

// One particle of a burst flying from a match into the king: it bursts outwards for a third of
// a second, then homes in on the king.
class AbsorbParticle : public Ref {
public:
    // c, s: the direction of the burst (cosine and sine of its angle).
    static RefPtr<AbsorbParticle> createWithSprite(RefPtr<Sprite> sprite, float c, float s);

    RefPtr<Sprite> particleSprite;  // a child of the particle layer
    float age = 0;
    Vec2 velocity;
    Vec2 acceleration;
    bool homing = false;
};
