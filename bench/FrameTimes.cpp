/*
 * Computes percentiles from the stored frame durations, working on a copy so the samples keep
 * their order.
 */
#include "FrameTimes.h"

#include <algorithm>
#include <cmath>

double FrameTimes::percentile(double p) const {
    if (samples_.empty()) return 0;
    std::vector<double> sorted = samples_;
    auto rank = static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(sorted.size())));
    // For 150 samples and p = 99, the rank is ceil(148.5) = 149 and the index 148.
    std::size_t index = std::clamp<std::size_t>(rank, 1, sorted.size()) - 1;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index), sorted.end());
    return sorted[index];
}

void FrameTimes::report(benchmark::State& state, const std::string& prefix) const {
    state.counters[prefix + "_median_us"] = percentile(50) * 1e6;
    state.counters[prefix + "_p99_us"] = percentile(99) * 1e6;
}
