#pragma once

#include <string>

// The ranking week: it ends every week at a fixed weekday and hour (UTC).
class WeeklyReset {
public:
    static constexpr long long kWeek = 7LL * 24 * 60 * 60;

    WeeklyReset(int weekday, int hour) : weekday_(weekday), hour_(hour) {}

    // The last reset at or before now, and the next one after it.
    long long last(long long now) const;
    long long next(long long now) const { return last(now) + kWeek; }
    // "YYYY-MM-DD HH:MM:SS" (UTC).
    static std::string text(long long instant);

private:
    int weekday_;
    int hour_;
};
