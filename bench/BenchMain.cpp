// The benchmark program: every bench/*.cpp adds its rows to Google Benchmark's one table.
// The game's log is cut to errors so it stays out of the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/platform/Log.h"

namespace {

const char* const kLegend =
    "Counters: frame_median_us / frame_p99_us = engine and game time of one frame (bot excluded);\n"
    "  vs_<reference>_% = the row's time as a percentage of the reference doing the same work\n"
    "  (<reference>_us / _ms: the reference's own time); requests = service requests per second;\n"
    "  peak_MiB = the zumblo process's peak resident memory over a whole game.\n";

// Each row runs at least this long unless the command line says otherwise (the whole run stays
// within a couple of minutes).
const char* const kDefaultMinTime = "--benchmark_min_time=0.2";

} // namespace

int main(int argc, char** argv) {
    Log::setMinimumLevel(LogLevel::Error);
    std::vector<char*> arguments(argv, argv + argc);
    bool minTimeGiven = false;
    for (char* a : arguments) minTimeGiven = minTimeGiven || std::strncmp(a, "--benchmark_min_time", 20) == 0;
    if (!minTimeGiven) arguments.insert(arguments.begin() + 1, const_cast<char*>(kDefaultMinTime));
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    std::fputs(kLegend, stdout);
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
