/*
 * Gives a particle an outward speed of 50 and a pull back of 150 along one direction.
 */
#include "board/AbsorbParticle.h"

RefPtr<AbsorbParticle> AbsorbParticle::createWithSprite(RefPtr<Sprite> sprite, float c, float s) {
    auto particle = makeRef<AbsorbParticle>();
    particle->particleSprite = std::move(sprite);
    particle->velocity = {50 * c, 50 * s};
    particle->acceleration = {-150 * c, -150 * s};
    return particle;
}
