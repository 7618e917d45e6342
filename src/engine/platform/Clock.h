#pragma once

#include <functional>

// A wall-clock reading: seconds and microseconds since the epoch.
struct TimeValue {
    long long seconds = 0;
    long long microseconds = 0;

    double toSeconds() const { return static_cast<double>(seconds) + static_cast<double>(microseconds) / 1e6; }
    bool operator==(const TimeValue&) const = default;
};

// Every wall-clock read of the game goes through here, so tests can set the time.
class Clock {
public:
    using Source = std::function<TimeValue()>;

    static TimeValue now();
    static long long nowSeconds() { return now().seconds; }
    // Replaces the time source; an empty source restores the system clock.
    static void setSource(Source source);
    // Convenience for tests: the clock stands still at this reading until changed.
    static void setFixed(TimeValue value);
    static void advance(double seconds);
    static void useSystemClock() { setSource({}); }
};
