/*
 * Animates a line by moving its two drawn ends: the timer computes them from the elapsed time and
 * draw only reads them.
 */
#include "board/MoveBeam.h"

#include <algorithm>

RefPtr<MoveBeam> MoveBeam::create(Point start, Point end, float duration, float width) {
    RefPtr<MoveBeam> beam(new MoveBeam());
    beam->initWithLine(start, end, width, {255, 255, 255, 255}, "weapon_laser.png");
    beam->beamDuration = duration;
    return beam;
}

void MoveBeam::initial() {
    beamTime = 0;
    drawStart = drawEnd = beamStart;
    schedule([this](float dt) { moveBeamTimer(dt); }, "moveBeamTimer", 0);
}

void MoveBeam::moveBeamTimer(float dt) {
    beamTime += dt;
    const float d = beamDuration, t = beamTime;
    const Point v = beamEnd - beamStart;
    if (d <= 0) {  // a beam of no time is at its end at once
        drawStart = drawEnd = beamEnd;
    } else if (d > 2 * t) {
        drawStart = beamStart;
        // Twice the elapsed share: with d = 1, t = 0.25 puts the head halfway.
        drawEnd = beamStart + v * (2 * t / d);
    } else {
        drawEnd = beamEnd;
        // The tail repeats the head's run half a duration later; min holds it at the end once t
        // passes d.
        drawStart = beamStart + v * (std::min(2 * t - d, d) / d);
    }
}

void MoveBeam::draw(DrawList& list, const AffineTransform& transform) {
    drawLine(list, transform, drawStart, drawEnd, beamWidth);
}
