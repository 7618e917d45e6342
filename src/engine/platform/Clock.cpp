/*
 * Answers wall-clock reads from one mutex-guarded state shared by the process. A fixed reading
 * wins over a custom source, which wins over the system clock.
 */
#include "engine/platform/Clock.h"

#include <chrono>
#include <cmath>
#include <mutex>

namespace {

struct ClockState {
    std::mutex mutex;
    Clock::Source source;
    bool fixed = false;
    TimeValue fixedValue;
};

ClockState& state() {
    static ClockState s;
    return s;
}

TimeValue systemNow() {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return {us / 1000000, us % 1000000};
}

} // namespace

TimeValue Clock::now() {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.fixed) return s.fixedValue;
    // The source runs with the lock held, so it must not call Clock itself.
    return s.source ? s.source() : systemNow();
}

void Clock::setSource(Source source) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A fixed reading would otherwise keep hiding the new source.
    s.fixed = false;
    s.source = std::move(source);
}

void Clock::setFixed(TimeValue value) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fixed = true;
    s.fixedValue = value;
}

void Clock::advance(double seconds) {
    TimeValue t = now();
    // Working in total microseconds handles the carry: 10 s 900000 us plus 0.25 s gives 11 s
    // 150000 us. The clock stands still afterwards, even if it was running.
    long long us = t.seconds * 1000000 + t.microseconds + static_cast<long long>(std::llround(seconds * 1e6));
    setFixed({us / 1000000, us % 1000000});
}
