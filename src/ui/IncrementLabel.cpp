#include "ui/IncrementLabel.h"

#include <algorithm>
#include <cmath>

#include "ui/Common.h"

RefPtr<IncrementLabel> IncrementLabel::create(const std::string& text, const std::string& fontName, float fontSize) {
    auto label = makeRef<IncrementLabel>();
    label->setFontName(fontName);
    label->setFontSize(fontSize);
    label->setString(text);
    return label;
}

void IncrementLabel::start(int from, int to, float duration) {
    fromValue_ = from;
    toValue_ = to;
    countDuration_ = duration;
    countElapsed_ = 0;
    if (!(duration > 0)) {
        // No time to count in: a rate would be infinite, so the target shows at once.
        countRate_ = 0;
        finish();
        return;
    }
    countRate_ = static_cast<float>(static_cast<double>(static_cast<long long>(to) - from) / duration);
    schedule(schedule_selector(&IncrementLabel::count));
}

bool IncrementLabel::isCounting() const { return isScheduled(schedule_selector(&IncrementLabel::count)); }

void IncrementLabel::count(float dt) {
    countElapsed_ += dt;
    // Summed frame times come out a hair short: 60 frames of 1/60 s are one second.
    constexpr float kTimeSlack = 1e-6f;
    if (countElapsed_ + kTimeSlack >= countDuration_) {
        finish();
        return;
    }
    double shown = std::floor(fromValue_ + static_cast<double>(countElapsed_) * countRate_ + 0.5);
    // Rounding of the rate must never show a value beyond the target before the end.
    shown = std::clamp(shown, static_cast<double>(std::min(fromValue_, toValue_)),
                       static_cast<double>(std::max(fromValue_, toValue_)));
    setString(Common::formatedString(static_cast<long long>(shown)));
}

void IncrementLabel::finish() {
    unschedule(schedule_selector(&IncrementLabel::count));
    setString(Common::formatedString(toValue_));
}
