/*
 * Declares hopping movement in a relative and an absolute form. The absolute form reuses the
 * relative update by working out its displacement when it starts.
 */
#pragma once

#include "engine/action/ActionInterval.h"
#include "engine/core/Geometry.h"

// Moves the node by a displacement in `jumps` parabolic hops of the given height.
class JumpBy : public ActionInterval {
public:
    static RefPtr<JumpBy> create(float duration, Vec2 delta, float height, int jumps) {
        return makeRef<JumpBy>(duration, delta, height, jumps);
    }
    // A jump count of zero or less becomes 1, so the node still makes one hop.
    JumpBy(float duration, Vec2 delta, float height, int jumps)
        : ActionInterval(duration), delta_(delta), height_(height), jumps_(jumps > 0 ? jumps : 1) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // start_ and end_ are set on each start; JumpTo also recomputes delta_ then.
    Vec2 delta_, start_, end_;
    float height_;
    int jumps_;
};

// Jumps to a position.
class JumpTo : public JumpBy {
public:
    static RefPtr<JumpTo> create(float duration, Vec2 position, float height, int jumps) {
        return makeRef<JumpTo>(duration, position, height, jumps);
    }
    // The displacement stays zero until the start position is known.
    JumpTo(float duration, Vec2 position, float height, int jumps)
        : JumpBy(duration, {}, height, jumps), position_(position) {}
    void startWithTarget(Node* target) override;

private:
    Vec2 position_;
};
