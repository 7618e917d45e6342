/*
 * Times a reference on a steady clock and sets it against a benchmark's own loop, both in seconds
 * until report() scales them.
 */
#include "ReferenceTiming.h"

#include <chrono>

double ReferenceTiming::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ReferenceTiming::secondsPerCall(const std::function<void()>& work, double minSeconds, int minCalls) {
    double start = now();
    long calls = 0;
    double elapsed = 0;
    do {
        work();
        ++calls;
        // Time is read after every call, so its small cost is part of the result.
        elapsed = now() - start;
    } while (elapsed < minSeconds || calls < minCalls);
    return elapsed / static_cast<double>(calls);
}

void ReferenceTiming::report(benchmark::State& state, const std::string& name, double referenceSeconds, double loopSeconds,
                             benchmark::TimeUnit unit) {
    bool milliseconds = unit == benchmark::kMillisecond;
    state.counters[name + (milliseconds ? "_ms" : "_us")] = referenceSeconds * (milliseconds ? 1e3 : 1e6);
    // Without a reference time or iterations there is no ratio, and only the first counter
    // appears.
    if (referenceSeconds <= 0 || state.iterations() == 0) return;
    double perIteration = loopSeconds / static_cast<double>(state.iterations());
    // A 0.2 s loop of 100 iterations is 2 ms each; against a 4 ms reference that gives 50.
    state.counters["vs_" + name + "_%"] = 100 * perIteration / referenceSeconds;
}
