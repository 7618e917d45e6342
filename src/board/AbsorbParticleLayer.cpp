/*
 * Moves particles in two phases, driven by a timer that runs every frame. makeParticleAt adds a
 * sprite and a matching entry in particles_; the timer first pushes the sprite outwards by its
 * age, then drops that speed and accelerates it towards the king's current position. A particle
 * leaves both the layer and the list once it reaches or crosses the king on either axis.
 */
#include "board/AbsorbParticleLayer.h"

#include <cmath>

#include "board/BoardLayer.h"
#include "board/ZeluLayer.h"

RefPtr<AbsorbParticleLayer> AbsorbParticleLayer::createWithBoardLayer(BoardLayer* board) {
    auto layer = makeRef<AbsorbParticleLayer>();
    layer->board_ = board;
    layer->particles_.reserve(100);
    layer->schedule([raw = layer.get()](float dt) { raw->timer(dt); }, "timer", 0);
    return layer;
}

Point AbsorbParticleLayer::getKingPosition() const { return board_ ? board_->getKingPosition() : Point(); }

void AbsorbParticleLayer::makeParticleAt(Point point, int kind) {
    const std::string picture = "absorbing_particle_" + ZeluLayer::nameString(kind) + ".png";
    for (int k = 0; k < kParticlesPerBurst; ++k) {
        const double angle = k * 15 * M_PI / 180;
        auto sprite = Sprite::createWithSpriteFrameName(picture);
        sprite->setPosition(point);
        addChild(sprite);
        particles_.push_back(AbsorbParticle::createWithSprite(
            sprite, static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))));
    }
}

void AbsorbParticleLayer::timer(float dt) {
    const Point king = getKingPosition();
    std::vector<AbsorbParticle*> arrived;
    for (const auto& particle : particles_) {
        Sprite* sprite = particle->particleSprite.get();
        particle->age += dt;
        const float a = particle->age;
        if (a < kBurstSeconds) {
            const Vec2 v = particle->velocity, acc = particle->acceleration;
            // For a particle bursting along x, the step at age 0.2 is 50 x 0.2 - 150 x 0.04 / 2 =
            // 7 units. It stays positive for the whole burst.
            sprite->setPosition(sprite->getPosition() + Vec2(v.x * a + acc.x * a * a / 2, v.y * a + acc.y * a * a / 2));
            continue;
        }
        if (!particle->homing) {
            particle->velocity = {};
            particle->homing = true;
        }
        const Point p = sprite->getPosition();
        // The pull grows with the distance: 100 units to the right of the king gives an
        // acceleration of -1000 along x.
        particle->velocity += Vec2(-10 * (p.x - king.x), -10 * (p.y - king.y)) * dt;
        const Point q = p + particle->velocity * dt;
        // Still on the same side of the king on both axes: fly on; otherwise it is there.
        if ((q.x - king.x) * (p.x - king.x) > 0 && (q.y - king.y) * (p.y - king.y) > 0) sprite->setPosition(q);
        else arrived.push_back(particle.get());
    }
    // Erased after the loop, since erasing inside it would invalidate its iterator. The sprite
    // goes first because the erase may free the particle.
    for (AbsorbParticle* particle : arrived) {
        particle->particleSprite->removeFromParent();
        std::erase_if(particles_, [particle](const RefPtr<AbsorbParticle>& p) { return p.get() == particle; });
    }
}
