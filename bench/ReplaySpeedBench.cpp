// Checking a game from its replay: a whole guest game (60 s of game time, played by the bot with
// fixed frames) kept as a replay, then played again as often as the row runs, by
// `zumblo --headless --replay` (the whole program: pictures, drawing, the service) and by
// `zumblo --check-replay` (the board's rules alone, what a server runs for each game). The multiple
// of real time is the game time over the playback's own time, as the program logs it (start-up
// aside: a checker starts once and plays many games); the whole process's multiple stands beside it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "BuildTree.h"
#include "ChildProcess.h"
#include "support/TempDirectory.h"

namespace {

// A server checks a whole game on one core in well under 30 ms.
constexpr double kGoalTimesRealTime = 2000;

std::string keptReplay(const std::string& dataDir) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir + "/replays", error))
        if (entry.path().filename().string().starts_with("game-")) return entry.path().string();
    return {};
}

struct Playback {
    std::vector<std::string> arguments;  // after the program and before the replay file
    const char* timingLine;              // the program's log line: game seconds, then its own seconds
    double goalTimesRealTime;            // 0: a row shown for comparison, with no goal
};

// One game kept as a replay, played back by `playback` as often as the row runs.
void playBack(benchmark::State& state, const Playback& playback) {
    TempDirectory dir;
    const std::string data = dir.file("data");
    ChildProcess::Outcome game = ChildProcess::run({BuildTree::program("zumblo"), "--headless", "--mini-play", "--autoplay",
                                                    "--fast", "--seed", "3", "--data-dir", data});
    const std::string file = keptReplay(data);
    if (game.exitCode != 0 || file.empty()) {
        state.SkipWithError("zumblo did not keep the replay of a game");
        return;
    }
    const std::regex timing(playback.timingLine);
    double gameSeconds = 0, playSeconds = 0, processSeconds = 0;
    for (auto _ : state) {
        std::vector<std::string> command{BuildTree::program("zumblo")};
        command.insert(command.end(), playback.arguments.begin(), playback.arguments.end());
        command.insert(command.end(), {file, "--data-dir", dir.file("watch")});
        std::unique_ptr<ChildProcess> child = ChildProcess::start(command, true);
        if (!child) {
            state.SkipWithError("zumblo did not start");
            return;
        }
        ChildProcess::Outcome played = child->finish();
        std::smatch m;
        if (played.exitCode != 0 || !std::regex_search(played.output, m, timing)) {
            state.SkipWithError(("the replay did not play to its recorded end (exit " + std::to_string(played.exitCode) + ")").c_str());
            return;
        }
        gameSeconds += std::stod(m[1]);
        playSeconds += std::stod(m[2]);
        processSeconds += played.seconds;
    }
    const auto games = static_cast<double>(state.iterations());
    state.counters["game_s"] = gameSeconds / games;  // the reference: real time of the game replayed
    state.counters["play_ms"] = playSeconds / games * 1000;
    state.counters["x_real_time"] = playSeconds > 0 ? gameSeconds / playSeconds : 0;
    if (playback.goalTimesRealTime > 0) state.counters["goal_x"] = playback.goalTimesRealTime;
    state.counters["process_x_real_time"] = processSeconds > 0 ? gameSeconds / processSeconds : 0;
}

void BM_ReplayWholeGame(benchmark::State& state) {
    playBack(state, {{"--headless", "--replay"}, R"(replay: ([0-9.]+) s of game time played in ([0-9.]+) s)", 0});
}
BENCHMARK(BM_ReplayWholeGame)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplayCheck(benchmark::State& state) {
    playBack(state, {{"--check-replay"}, R"(replay check: ([0-9.]+) s of game time checked in ([0-9.]+) s)",
                     kGoalTimesRealTime});
}
BENCHMARK(BM_ReplayCheck)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
