#pragma once

#include <string>

#include "engine/scene/Label.h"

// A number label that counts from one value to another over a time, showing every value with
// thousands separators and always ending exactly on the target.
class IncrementLabel : public Label {
public:
    static RefPtr<IncrementLabel> create(const std::string& text, const std::string& fontName, float fontSize);

    // Counts from `from` to `to` in `duration` seconds, one step a frame. A duration of 0 or
    // less shows the target at once.
    void start(int from, int to, float duration);
    void start(int to, float duration) { start(0, to, duration); }
    bool isCounting() const;

    int getFromValue() const { return fromValue_; }
    int getToValue() const { return toValue_; }

private:
    void count(float dt);
    void finish();

    int fromValue_ = 0;
    int toValue_ = 0;
    float countDuration_ = 0;
    float countElapsed_ = 0;
    float countRate_ = 0;  // units per second
};
