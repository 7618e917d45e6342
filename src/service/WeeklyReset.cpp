/*
 * Finds resets by counting whole weeks from the first one after the epoch, in plain UTC seconds.
 */
#include "service/WeeklyReset.h"

#include <ctime>

namespace {

constexpr long long kDay = 24LL * 60 * 60;
// 1970-01-01 was a Thursday.
constexpr int kEpochWeekday = 4;

// Rounds down below zero too: -1 by 7 gives -1, where plain division gives 0.
long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

long long WeeklyReset::last(long long now) const {
    // For Monday at 0 h: (1 - 4 + 7) % 7 = 4 days, so the first reset is at 345600.
    long long offset = static_cast<long long>((weekday_ - kEpochWeekday + 7) % 7) * kDay + hour_ * 3600LL;
    return floorDiv(now - offset, kWeek) * kWeek + offset;
}

std::string WeeklyReset::text(long long instant) {
    std::time_t t = static_cast<std::time_t>(instant);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &parts);
    return out;
}
