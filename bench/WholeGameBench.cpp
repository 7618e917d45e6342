// Whole guest games as the program plays them under virtual time (`zumblo --headless
// --mini-play --autoplay --fast`): one process per game, from start to its exit after the game,
// so the figures include start-up. The peak memory is the process's own high-water mark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <regex>
#include <string>

#include "BuildTree.h"
#include "ChildProcess.h"
#include "support/TempDirectory.h"

namespace {

void BM_WholeGameFast(benchmark::State& state) {
    const std::regex result(R"(result score=(\d+) maxCombo=\d+ state=\d+ frames=(\d+))");
    long peakKiB = 0;
    double frames = 0, score = 0, wall = 0;
    std::uint32_t seed = 1;
    for (auto _ : state) {
        TempDirectory dir;
        ChildProcess::Outcome game = ChildProcess::run({BuildTree::program("zumblo"), "--headless", "--mini-play", "--autoplay",
                                                        "--fast", "--quit-after", "300", "--seed", std::to_string(seed++),
                                                        "--data-dir", dir.path()});
        std::smatch m;
        if (game.exitCode != 0 || !std::regex_search(game.output, m, result)) {
            state.SkipWithError(("zumblo did not finish a game (exit " + std::to_string(game.exitCode) + ")").c_str());
            return;
        }
        peakKiB = std::max(peakKiB, game.maxResidentKiB);
        score += std::stod(m[1]);
        frames += std::stod(m[2]);
        wall += game.seconds;
    }
    auto games = static_cast<double>(state.iterations());
    state.counters["games_per_s"] = games / wall;
    state.counters["frames_per_game"] = frames / games;
    state.counters["game_time_x"] = frames / 60 / wall;  // game seconds per wall second
    state.counters["score"] = score / games;
    state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024;
}
BENCHMARK(BM_WholeGameFast)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
