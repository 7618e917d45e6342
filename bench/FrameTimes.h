#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The durations of many frames (or calls), for the counters a mean hides: the median and the
// 99th percentile, in microseconds.
class FrameTimes {
public:
    void add(double seconds) { samples_.push_back(seconds); }
    bool empty() const { return samples_.empty(); }
    // Nearest-rank percentile (0 < p <= 100) in seconds; 0 without samples.
    double percentile(double p) const;
    // Counters "<prefix>_median_us" and "<prefix>_p99_us".
    void report(benchmark::State& state, const std::string& prefix) const;

private:
    std::vector<double> samples_;
};
