// Games recorded by the program itself, played back by `zumblo --headless --replay` and checked by
// `zumblo --check-replay` (the board alone).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "play/GameReplay.h"
#include "play/ReplayVerdict.h"
#include "support/TempDirectory.h"

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string output, errors;
};

class ReplayProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        ASSERT_EQ(access(program().c_str(), X_OK), 0) << "build the zumblo target";
    }
    static std::string program() { return std::string(ZUMBLO_BINARY_DIR) + "/zumblo"; }

    // Runs zumblo (arguments are test paths and plain words, quoted for the shell).
    ProgramRun zumblo(const std::vector<std::string>& arguments) const {
        std::string command = "'" + program() + "'";
        for (const std::string& a : arguments) command += " '" + a + "'";
        command += " 2>'" + dir_.file("stderr.txt") + "'";
        ProgramRun run;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
            const int status = pclose(pipe);
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::ifstream in(dir_.file("stderr.txt"));
        std::stringstream text;
        text << in.rdbuf();
        run.errors = text.str();
        return run;
    }
    // A guest game played by the bot in its own data directory; the result line it printed.
    std::string recordGame(std::vector<std::string> timing) const {
        std::vector<std::string> args{"--headless", "--mini-play", "--autoplay", "--seed", "9", "--data-dir", data()};
        args.insert(args.end(), timing.begin(), timing.end());
        const ProgramRun run = zumblo(args);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        return resultLine(run.output);
    }
    std::string keptReplay() const {
        for (const auto& entry : std::filesystem::directory_iterator(data() + "/replays"))
            if (entry.path().filename().string().starts_with("game-")) return entry.path().string();
        return {};
    }
    static std::string resultLine(const std::string& output) {
        std::smatch m;
        static const std::regex line(R"(result score=[^\n]*)");
        return std::regex_search(output, m, line) ? m.str() : std::string{};
    }
    std::string data() const { return dir_.file("data"); }
    // The verdict of the board-only check (nullopt when it printed none).
    std::optional<ReplayVerdict> check(const std::string& file, int expectedExit) const {
        const ProgramRun run = zumblo({"--check-replay", file, "--data-dir", dir_.file("check")});
        EXPECT_EQ(run.exitCode, expectedExit) << run.errors;
        return ReplayVerdict::parse(run.output);
    }
    static int field(const std::string& line, const std::string& key) {
        std::smatch m;
        const std::regex value(key + "=(-?[0-9]+)");
        return std::regex_search(line, m, value) ? std::stoi(m[1]) : -1;
    }

    TempDirectory dir_;
};

} // namespace

// Frames stepped by the wall clock (as in a window) vary from one to the next; the replay keeps
// each step, so the game is played again to the same end. The second case is the bot's fixed-step
// game. The board-only check reaches the same score; only the finished game passes it.
TEST_F(ReplayProgramTest, RecordedGamesReplayToTheSameResultLine) {
    const struct {
        const char* what;
        std::vector<std::string> timing;
        bool stepsVary, finished;
    } cases[] = {
        {"real-time frames, stopped mid-game", {"--quit-after", "10"}, true, false},
        {"fixed frames, a whole game", {"--fast"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data());
        const std::string recorded = recordGame(c.timing);
        ASSERT_FALSE(recorded.empty());
        const std::string file = keptReplay();
        ASSERT_FALSE(file.empty()) << "no replay kept";
        std::optional<GameReplay> replay = GameReplay::load(file);
        ASSERT_TRUE(replay);
        ASSERT_FALSE(replay->touches.empty()) << "the bot did not play";
        const auto [shortest, longest] = std::minmax_element(replay->steps.begin(), replay->steps.end());
        EXPECT_EQ(*shortest != *longest, c.stepsVary);

        const ProgramRun played = zumblo({"--headless", "--replay", file, "--data-dir", dir_.file("watch")});
        EXPECT_EQ(played.exitCode, 0) << played.errors;
        EXPECT_EQ(resultLine(played.output), recorded);

        std::optional<ReplayVerdict> verdict = check(file, c.finished ? 0 : 1);
        ASSERT_TRUE(verdict);
        EXPECT_EQ(verdict->reached, c.finished) << verdict->reason;
        EXPECT_EQ(verdict->score, field(recorded, "score"));
        EXPECT_EQ(verdict->maxCombo, field(recorded, "maxCombo"));
        EXPECT_EQ(verdict->state, field(recorded, "state"));
        EXPECT_EQ(verdict->seed, 9u);
        double seconds = 0;
        for (float step : replay->steps) seconds += step;
        EXPECT_NEAR(verdict->seconds, seconds, 0.001);
    }
}

// A replay changed by a single touch no longer ends as the file says: playback shows the game it
// really makes and fails with a warning.
TEST_F(ReplayProgramTest, ReplayEditedByOneTouchIsDetected) {
    ASSERT_FALSE(recordGame({"--fast"}).empty());
    std::optional<GameReplay> replay = GameReplay::load(keptReplay());
    ASSERT_TRUE(replay);
    auto began = std::find_if(replay->touches.begin(), replay->touches.end(),
                              [](const GameReplay::Touch& t) { return t.phase == GameReplay::Phase::Began; });
    ASSERT_NE(began, replay->touches.end());
    const std::size_t index = static_cast<std::size_t>(began - replay->touches.begin());
    auto ended = std::find_if(began, replay->touches.end(), [&](const GameReplay::Touch& t) {
        return t.id == began->id && t.phase == GameReplay::Phase::Ended;
    });
    ASSERT_NE(ended, replay->touches.end());
    const GameReplay::Touch end = *ended;
    const struct {
        const char* what;
        float x, y;
    } cases[] = {
        {"moved off the board", 1, 1},
        {"moved to where the finger lifted (no drag)", end.x, end.y},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameReplay edited = *replay;
        edited.touches[index].x = c.x;
        edited.touches[index].y = c.y;
        const std::string file = dir_.file("edited.zrpl");
        ASSERT_TRUE(edited.save(file));
        const ProgramRun played = zumblo({"--headless", "--replay", file, "--data-dir", dir_.file("watch")});
        EXPECT_EQ(played.exitCode, 1);
        EXPECT_NE(played.errors.find("replay: the game played from"), std::string::npos) << played.errors;
        EXPECT_NE(resultLine(played.output), "") << "the replayed game's own result is shown";

        std::optional<ReplayVerdict> verdict = check(file, 1);
        ASSERT_TRUE(verdict);
        EXPECT_FALSE(verdict->reached);
        EXPECT_EQ(verdict->score, field(resultLine(played.output), "score")) << "the check reaches what playback reaches";
    }
}

// A game started from the splash, by a logged-in player with a profile (king, outfit, items,
// mission, level), checks to its score in a fresh process that has none of that account.
TEST_F(ReplayProgramTest, AGameFromTheSplashChecksToItsScoreWithoutTheAccount) {
    const ProgramRun run =
        zumblo({"--headless", "--autoplay", "--fast", "--seed", "5", "--quit-after", "160", "--data-dir", data()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The tutorial's lesson first, then the first real game.
    std::vector<std::string> lines;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);)
        if (line.starts_with("result ")) lines.push_back(line);
    ASSERT_GE(lines.size(), 2u) << run.output;
    ASSERT_EQ(field(lines[1], "state"), 5) << lines[1];
    const std::string file = data() + "/replays/game-2.zrpl";
    std::optional<GameReplay> replay = GameReplay::load(file);
    ASSERT_TRUE(replay);
    ASSERT_TRUE(replay->profile) << "a logged-in player's game keeps the profile";
    EXPECT_FALSE(replay->choices.miniPlay);

    std::optional<ReplayVerdict> verdict = check(file, 0);
    ASSERT_TRUE(verdict);
    EXPECT_TRUE(verdict->reached) << verdict->reason;
    EXPECT_EQ(verdict->score, field(lines[1], "score"));
}

// What is no replay gets a verdict too, read from a file or from standard input.
TEST_F(ReplayProgramTest, CheckOfWhatIsNoReplayIsAVerdictNotACrash) {
    const std::string junk = dir_.file("junk.zrpl");
    std::ofstream(junk) << "ZRPL but not really a replay";
    for (const std::string& argument : {junk, dir_.file("missing.zrpl")}) {
        SCOPED_TRACE(argument);
        std::optional<ReplayVerdict> verdict = check(argument, 1);
        ASSERT_TRUE(verdict);
        EXPECT_FALSE(verdict->reached);
        EXPECT_NE(verdict->reason.find("not a replay"), std::string::npos) << verdict->reason;
    }
}

// A replay piped in checks as the same file does.
TEST_F(ReplayProgramTest, CheckReadsTheReplayFromStandardInput) {
    const std::string recorded = recordGame({"--fast"});
    ASSERT_FALSE(recorded.empty());
    std::string command = "'" + program() + "' --check-replay - --data-dir '" + dir_.file("check") + "' < '" + keptReplay() +
                          "' 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0);
    }
    std::optional<ReplayVerdict> verdict = ReplayVerdict::parse(output);
    ASSERT_TRUE(verdict) << output;
    EXPECT_TRUE(verdict->reached) << verdict->reason;
    EXPECT_EQ(verdict->score, field(recorded, "score"));
}
