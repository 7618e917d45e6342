#pragma once

#include "engine/scene/Layer.h"

// The confetti of the results: from its creation, pieces of paper fall from above the design
// frame, each for 2 to 9 s, tumbling, in one of seven colours. The owner places it at the screen
// origin and scales it by the screen scale, so its numbers are design points.
class PaperDropLayer : public Layer {
public:
    // One piece per 1/60 s of time: a faster frame rate (or --fast) drops no more paper.
    static constexpr float kDropInterval = 1.0f / 60;
    // After a stall the pieces that were due are not all dropped at once.
    static constexpr int kMaxDropsPerFrame = 4;

    static RefPtr<PaperDropLayer> create();

    void paperDrop(float dt);
    // Drops one piece now.
    void dropOne();

private:
    float due_ = 0;
};
