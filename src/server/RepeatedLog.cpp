/*
 * Writes a kind's first line, then counts its repeats until 60 seconds have passed since the last
 * written one.
 */
#include "server/RepeatedLog.h"

#include "engine/platform/Log.h"

void RepeatedLog::write(const std::string& kind, const std::string& line, Clock::time_point now) {
    long long leftOut = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto [entry, first] = seen_.try_emplace(kind);
        Seen& seen = entry->second;
        if (!first && now - seen.lastWritten < kInterval) {
            ++seen.leftOut;
            return;
        }
        // Taken before the reset below; the line is written after the lock is released.
        leftOut = seen.leftOut;
        seen = {now, 0};
    }
    if (leftOut == 0) Log::warning("%s", line.c_str());
    else Log::warning("%s (and %lld more like it in the last minute)", line.c_str(), leftOut);
}
