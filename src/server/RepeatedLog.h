#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

// Log lines about what outside clients do (refused requests, limits reached) would flood the log
// under an attack: the first line of a kind is written, then at most one a minute for it, telling
// how many were left out in between. Thread-safe.
class RepeatedLog {
public:
    static constexpr std::chrono::seconds kInterval{60};
    using Clock = std::chrono::steady_clock;

    // `kind` groups the lines (a fixed text); `line` is this occurrence's.
    void warning(const std::string& kind, const std::string& line) { write(kind, line, Clock::now()); }
    void write(const std::string& kind, const std::string& line, Clock::time_point now);

private:
    struct Seen {
        Clock::time_point lastWritten;
        long long leftOut = 0;
    };
    std::mutex mutex_;
    std::map<std::string, Seen> seen_;
};
