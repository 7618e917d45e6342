#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

// What zumblo-server counts for its operators, written in the Prometheus text format that
// monitoring systems scrape from GET /metrics: requests by route and HTTP status with a latency
// histogram, game service requests by action and outcome, open connections, store errors and
// refusals by reason. Thread-safe. Labels come from a bounded set, whatever clients send.
class ServerMetrics {
public:
    static constexpr std::size_t kMaxActions = 64;
    static constexpr std::array<double, 11> kBuckets{0.001, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};

    // `seconds` from the request's last byte to its answer; none when it was not timed (HTTPS,
    // refused unhandled), so the histogram holds handled requests only.
    void countRequest(const std::string& route, int status, std::optional<double> seconds);
    // `action` is a name from the request (checked here: letters only, else "other").
    void countAction(const std::string& action, bool success);
    void countStoreError();
    void countRefusal(const std::string& reason);
    std::string text(int openConnections) const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, long long> requests_;
    std::map<std::pair<std::string, bool>, long long> actions_;
    std::map<std::string, long long> refusals_;
    std::array<long long, kBuckets.size()> buckets_{};
    long long latencyCount_ = 0;
    double latencySum_ = 0;
    long long storeErrors_ = 0;
};
