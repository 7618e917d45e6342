#pragma once

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

// One finger on the screen. Locations are window points, y up. Timestamps are seconds on the
// engine's clock (Clock::now), taken when the event happened, so a handler can tell how fast a
// finger moved (a flick's speed is getDelta() over getTimestamp() - getPreviousTimestamp()).
class Touch : public Ref {
public:
    Touch(int id, Vec2 location, double timestamp = 0)
        : id_(id), start_(location), previous_(location), location_(location), startTime_(timestamp),
          previousTime_(timestamp), time_(timestamp) {}

    int getID() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }

    double getTimestamp() const { return time_; }
    double getPreviousTimestamp() const { return previousTime_; }
    double getStartTimestamp() const { return startTime_; }

    void moveTo(Vec2 location) { moveTo(location, time_); }
    void moveTo(Vec2 location, double timestamp) {
        previous_ = location_;
        location_ = location;
        previousTime_ = time_;
        time_ = timestamp;
    }

private:
    int id_;
    Vec2 start_, previous_, location_;
    double startTime_, previousTime_, time_;
};
