#pragma once

#include <vector>

#include "board/AbsorbParticle.h"
#include "engine/scene/Layer.h"

class BoardLayer;

// The particles that fly from a match of the king's colour into the king, in the board's node
// units (a child of the board at its origin).
class AbsorbParticleLayer : public Layer {
public:
    static constexpr int kTag = 7;
    static constexpr int kParticlesPerBurst = 24;
    static constexpr float kBurstSeconds = 1.0f / 3;

    static RefPtr<AbsorbParticleLayer> createWithBoardLayer(BoardLayer* board);

    // One burst of 24 particles, 15 degrees apart from the positive x direction, in the picture
    // of the colour kind.
    void makeParticleAt(Point point, int kind);
    // The king's centre, where the particles go.
    Point getKingPosition() const;
    const std::vector<RefPtr<AbsorbParticle>>& particles() const { return particles_; }

    // Every frame: moves the particles and removes those that reached the king.
    void timer(float dt);

private:
    BoardLayer* board_ = nullptr;  // the owner; not retained
    std::vector<RefPtr<AbsorbParticle>> particles_;
};
