#pragma once

#include "engine/action/ActionInterval.h"
#include "engine/core/Geometry.h"

// Moves the node by a displacement from where it is when the action starts.
class MoveBy : public ActionInterval {
public:
    static RefPtr<MoveBy> create(float duration, Vec2 delta) { return makeRef<MoveBy>(duration, delta); }
    MoveBy(float duration, Vec2 delta) : ActionInterval(duration), delta_(delta) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 delta_, start_, end_;
};

// Moves the node to a position.
class MoveTo : public MoveBy {
public:
    static RefPtr<MoveTo> create(float duration, Vec2 position) { return makeRef<MoveTo>(duration, position); }
    MoveTo(float duration, Vec2 position) : MoveBy(duration, {}), position_(position) {}
    void startWithTarget(Node* target) override;

private:
    Vec2 position_;
};
