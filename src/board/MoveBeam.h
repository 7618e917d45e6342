#pragma once

#include "board/BeamEffect.h"

// The beam that runs along the king's shot: it grows from the start over the first half of its
// duration and its tail follows it into the end over the second half.
class MoveBeam : public BeamEffect {
public:
    static RefPtr<MoveBeam> create(Point start, Point end, float duration, float width);

    float beamDuration = 0;
    float beamTime = 0;
    Point drawStart;
    Point drawEnd;

    void moveBeamTimer(float dt);
    // Only the part of the line between drawStart and drawEnd.
    void draw(DrawList& list, const AffineTransform& transform) override;

protected:
    MoveBeam() = default;
    void initial() override;
};
