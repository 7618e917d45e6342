#pragma once

#include "engine/action/ActionInterval.h"

// Waits; in a sequence it holds back what follows.
class DelayTime : public ActionInterval {
public:
    static RefPtr<DelayTime> create(float duration) { return makeRef<DelayTime>(duration); }
    explicit DelayTime(float duration) : ActionInterval(duration) {}
};
