/*
 * Local-time conversions that lean on the C library's process-wide zone: setTimeZone rewrites TZ
 * and calls tzset, and the other methods follow whatever zone is then in force.
 */
#include "profile/LocalTime.h"

#include <cstdlib>

namespace {

// The zone of the environment at the first change, so it can be restored.
const std::optional<std::string>& startingZone() {
    static const std::optional<std::string> zone = [] {
        const char* value = std::getenv("TZ");
        return value ? std::optional<std::string>(value) : std::nullopt;
    }();
    return zone;
}

} // namespace

void LocalTime::setTimeZone(const std::string& zone) {
    // Read before any setenv below: the zone is captured once, on first use, and a later read
    // would capture the replaced value.
    const std::optional<std::string>& original = startingZone();
    if (!zone.empty()) setenv("TZ", zone.c_str(), 1);
    else if (original) setenv("TZ", original->c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

std::tm LocalTime::fields(long long seconds) {
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

long long LocalTime::standardSeconds(std::tm fields) {
    // In a zone on summer time, 12:00 read this way is the instant its clocks show 13:00.
    fields.tm_isdst = 0;
    return static_cast<long long>(std::mktime(&fields));
}

std::optional<long long> LocalTime::parseStandard(const std::string& text) {
    std::tm parsed{};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parsed);
    // strptime stops where the format ends, so trailing text has to be refused here.
    if (!end || *end != '\0') return std::nullopt;
    return standardSeconds(parsed);
}
