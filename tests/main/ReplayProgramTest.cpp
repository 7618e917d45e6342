// Games recorded by the program itself, played back by `zumblo --headless --replay`.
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

    TempDirectory dir_;
};

} // namespace

// Frames stepped by the wall clock (as in a window) vary from one to the next; the replay keeps
// each step, so the game is played again to the same end. The second case is the bot's fixed-step
// game.
TEST_F(ReplayProgramTest, RecordedGamesReplayToTheSameResultLine) {
    const struct {
        const char* what;
        std::vector<std::string> timing;
        bool stepsVary;
    } cases[] = {
        {"real-time frames", {"--quit-after", "10"}, true},
        {"fixed frames", {"--fast"}, false},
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
    }
}
