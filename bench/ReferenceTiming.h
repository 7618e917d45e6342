#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

// What the same work costs done by a reference (a library's own call, a standard tool), timed
// beside a benchmark so its row can say how the game's code compares.
class ReferenceTiming {
public:
    // Seconds on a steady clock, for timing a benchmark's own loop.
    static double now();
    // Seconds per call of `work`, repeated until at least `minSeconds` have passed (and at least
    // `minCalls` times).
    static double secondsPerCall(const std::function<void()>& work, double minSeconds = 0.1, int minCalls = 3);
    // Counters "<name>_us" (the reference's time per call; "_ms" in milliseconds) and
    // "vs_<name>_%" (the benchmark's time per iteration, from the seconds its loop took, as a
    // percentage of the reference's).
    static void report(benchmark::State& state, const std::string& name, double referenceSeconds, double loopSeconds,
                       benchmark::TimeUnit unit = benchmark::kMicrosecond);
};
