#pragma once

#include <ctime>
#include <optional>
#include <string>

// Calendar work in the device's local time zone. Tests (and a settings screen, if ever) can set
// the zone: a name of the time-zone database ("Asia/Seoul") or a POSIX rule ("KST-9").
class LocalTime {
public:
    // An empty name goes back to the zone the process started with.
    static void setTimeZone(const std::string& zone);

    // Seconds since the epoch broken into local calendar fields.
    static std::tm fields(long long seconds);
    // Local calendar fields back to seconds, read as standard time (daylight saving off).
    static long long standardSeconds(std::tm fields);
    // "%Y-%m-%d %H:%M:%S" read as local standard time; nothing when the text is not of that form.
    static std::optional<long long> parseStandard(const std::string& text);
};
