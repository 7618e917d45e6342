/*
 * Declares tinting to a fixed colour and by signed offsets. Both share the float channel arrays
 * and the update; the offset form fills in its targets at start.
 */
#pragma once

#include "engine/action/ActionInterval.h"
#include "engine/core/Geometry.h"

// Changes the node's colour to a colour.
class TintTo : public ActionInterval {
public:
    static RefPtr<TintTo> create(float duration, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return makeRef<TintTo>(duration, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    }
    TintTo(float duration, float r, float g, float b) : ActionInterval(duration), to_{r, g, b} {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float from_[3] = {255, 255, 255};
    // May lie outside 0..255 for TintBy; update limits the result.
    float to_[3];
};

// Changes the node's colour by signed amounts per channel.
class TintBy : public TintTo {
public:
    static RefPtr<TintBy> create(float duration, short dr, short dg, short db) {
        return makeRef<TintBy>(duration, dr, dg, db);
    }
    // The zero targets are overwritten when the action starts.
    TintBy(float duration, short dr, short dg, short db) : TintTo(duration, 0, 0, 0), delta_{dr, dg, db} {}
    void startWithTarget(Node* target) override;

private:
    // A byte could not hold negative offsets or the full range of -255 to 255.
    short delta_[3];
};
