#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

// At most perSecond Logins a second from one client address (0: no limit), so one address
// cannot make accounts or guess devices at the server's full speed. Thread-safe; the addresses
// it remembers are those of the last second or so.
class LoginLimit {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kDefaultPerSecond = 5;

    explicit LoginLimit(int perSecond = 0) : perSecond_(perSecond) {}
    int perSecond() const { return perSecond_; }
    // Counts a Login from the address; false when it goes over the limit.
    bool allow(const std::string& address, Clock::time_point now);

private:
    struct Window {
        Clock::time_point start;
        int count = 0;
    };
    int perSecond_;
    std::mutex mutex_;
    std::unordered_map<std::string, Window> windows_;
};
