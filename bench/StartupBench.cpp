// Exec to the first frame in a window: the game's start beside a program that only opens the same
// window and shows one frame, in the same run. Cold is a new player's first start (a data
// directory nobody used); warm a start on the data a previous run kept.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BuildTree.h"
#include "ChildProcess.h"
#include "ReferenceTiming.h"
#include "support/TempDirectory.h"

namespace {

constexpr int kStarts = 7;

// Seconds from exec until the program has a line containing `mark` out, or a negative number
// when it ended without one.
double secondsToLine(const std::vector<std::string>& arguments, const std::string& mark) {
    double started = ReferenceTiming::now();
    std::unique_ptr<ChildProcess> child = ChildProcess::start(arguments, true);
    if (!child) return -1;
    while (!child->atEnd()) {
        if (child->readLine().find(mark) == std::string::npos) continue;
        double seconds = ReferenceTiming::now() - started;
        child->finish();
        return seconds;
    }
    return -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// The game's log says how many frames ran as soon as the last one is shown: with --quit-after 0
// that is the first.
double gameFirstFrame(const std::string& dataDir) {
    return secondsToLine({BuildTree::program("zumblo"), "--fast", "--quit-after", "0", "--data-dir", dataDir},
                         "ran 1 frames");
}

void BM_StartupFirstFrame(benchmark::State& state) {
    const bool warm = state.range(0) == 1;
    TempDirectory kept;
    // A warm start finds what a first run leaves: the settings, the service's store and the
    // downloaded content.
    if (warm && ChildProcess::run({BuildTree::program("zumblo"), "--fast", "--quit-after", "3", "--data-dir", kept.path()})
                        .exitCode != 0) {
        state.SkipWithError("zumblo did not run (is there a display?)");
        return;
    }
    std::vector<double> game, minimal;
    for (auto _ : state) {
        for (int i = 0; i < kStarts; ++i) {
            TempDirectory fresh;
            game.push_back(gameFirstFrame(warm ? kept.path() : fresh.path()));
            minimal.push_back(secondsToLine({BuildTree::program("zumblo_minimal_window")}, "first frame"));
        }
    }
    if (*std::min_element(game.begin(), game.end()) < 0 || *std::min_element(minimal.begin(), minimal.end()) < 0) {
        state.SkipWithError("no first frame (is there a display?)");
        return;
    }
    const double gameSeconds = median(game), minimalSeconds = median(minimal);
    state.counters["first_frame_ms"] = gameSeconds * 1000;
    state.counters["minimal_window_ms"] = minimalSeconds * 1000;
    state.counters["vs_minimal_x"] = gameSeconds / minimalSeconds;
    state.counters["goal_x"] = 1.5;
}
// Medians of several starts each, the game's and the minimal program's taken in turn.
BENCHMARK(BM_StartupFirstFrame)->ArgName("warm")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
