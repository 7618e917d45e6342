/*
 * Starts the built zumblo binary as a child process and judges it from outside, by its exit code,
 * its error output and the screenshot it saves. runProgram prepares the arguments and environment,
 * waits for the child under a time limit and only then reads what it wrote. The fixture gives each
 * test its own temporary directory, and most tests pass their options through common(), which adds
 * a data directory and --fast. The environment given to a run decides whether the child finds a
 * display.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.h"
#include "main/DemoApplication.h"
#include "support/TempDirectory.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

struct RunResult {
    // Stays -1 when the program can't be spawned or a signal ends it; a real exit code is 0 to
    // 255, so the two can't be confused.
    int exitCode = -1;
    std::string errors;
};

// Runs the built program with the arguments; `environment` overrides (an empty value removes).
// A run still going after `limitSeconds` of wall time is killed (exit code -1).
RunResult runProgram(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                     const TempDirectory& dir, int limitSeconds = 120) {
    std::string program = std::string(ZUMBLO_BINARY_DIR) + "/zumblo";
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of args, so args must not change until the spawn is
    // done. The null pointer marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // An inherited variable is dropped when the map names it, whether it is to be replaced or
        // removed, so no name occurs twice. "DISPLAY=:0" is looked up as "DISPLAY".
        if (!environment.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : environment)
        if (!value.empty()) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The name is fixed, so a second run in the same directory overwrites the first one's text;
    // the result therefore carries its own copy.
    std::string errorsFile = dir.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A file needs no reader while the child runs, whereas a full pipe would block the child and
    // stall the polling below.
    posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    RunResult result;
    // posix_spawn returns 0 on success and an error number otherwise, not -1.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
        // With WNOHANG, waitpid returns 0 for as long as the child is running, so the loop can
        // watch the deadline between looks.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                // Waiting again after the kill reaps the child and fills status. It then reports a
                // signal instead of an exit, which becomes -1 below.
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errorsFile);
    std::stringstream text;
    text << in.rdbuf();
    result.errors = text.str();
    return result;
}

// Ints, so that a channel prints as a number in a failure message.
struct Pixel {
    int r, g, b;
};

class ProgramTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so a binary that isn't built gives
    // one clear message.
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        ASSERT_EQ(access((std::string(ZUMBLO_BINARY_DIR) + "/zumblo").c_str(), X_OK), 0) << "build the zumblo target";
    }
    // Tests that need another data directory, or none, call runProgram directly.
    std::vector<std::string> common(std::vector<std::string> more) const {
        std::vector<std::string> args{"--data-dir", dir_.file("data"), "--fast"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    TempDirectory dir_;
};

} // namespace

TEST_F(ProgramTest, ScreenshotShowsTheDemoSceneWhereItIsLaidOut) {
    std::string shot = dir_.file("shot.png");
    RunResult run =
        runProgram(common({"--demo", "--quit-after", "1", "--screenshot", shot}), {{"SDL_VIDEODRIVER", "offscreen"}}, dir_);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    auto image = Image::decodeFile(shot);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 640);
    ASSERT_EQ(image->height, 960);
    auto at = [&](Vec2 p) {  // window points, y up
        // Image rows run from the top down, so y is flipped: in a 640x960 image, (10, 959) is in
        // row 0 and starts at byte 40, four bytes to a pixel. The size checks above make one point
        // one pixel. A point must lie inside the image, as the index isn't checked.
        std::size_t i = (static_cast<std::size_t>(image->height - 1 - static_cast<int>(p.y)) * image->width +
                         static_cast<int>(p.x)) * 4;
        return Pixel{image->rgba[i], image->rgba[i + 1], image->rgba[i + 2]};
    };
    // Each channel may differ by up to 8, so colours closer together than that can't be told
    // apart.
    auto near = [](Pixel p, Color3B c) {
        return std::abs(p.r - c.r) <= 8 && std::abs(p.g - c.g) <= 8 && std::abs(p.b - c.b) <= 8;
    };
    const DemoLayout layout;
    EXPECT_TRUE(near(at(layout.background), DemoLayout::kBackground));
    for (const auto& sprite : layout.sprites) {
        Pixel p = at(sprite.centre);
        EXPECT_TRUE(near(p, sprite.color)) << "sprite at " << sprite.centre.x << "," << sprite.centre.y << ": " << p.r
                                           << " " << p.g << " " << p.b;
    }
    // Text: light pixels inside each label's box, none just outside it.
    for (const Rect& box : {layout.englishLabel, layout.koreanLabel}) {
        // Only the red channel is looked at, so this finds text only while the background's red is
        // 200 or less.
        int light = 0;
        for (float y = box.minY(); y < box.maxY(); ++y)
            for (float x = box.minX(); x < box.maxX(); ++x) light += at({x, y}).r > 200;
        EXPECT_GT(light, 50) << "label at " << box.origin.x << "," << box.origin.y;
        EXPECT_TRUE(near(at({layout.background.x, box.midY()}), DemoLayout::kBackground));
    }
    // The clipped sprite shows inside the clip only.
    EXPECT_TRUE(near(at({layout.clip.midX(), layout.clip.midY()}), DemoLayout::kClipped));
    // One sample lies just beyond each of the four edges, so a clip that fails on a single side is
    // noticed.
    EXPECT_TRUE(near(at({layout.clip.minX() - 10, layout.clip.midY()}), DemoLayout::kBackground));
    EXPECT_TRUE(near(at({layout.clip.maxX() + 10, layout.clip.midY()}), DemoLayout::kBackground));
    EXPECT_TRUE(near(at({layout.clip.midX(), layout.clip.minY() - 5}), DemoLayout::kBackground));
    EXPECT_TRUE(near(at({layout.clip.midX(), layout.clip.maxY() + 5}), DemoLayout::kBackground));
    // The menu button, beside its caption.
    EXPECT_TRUE(near(at(layout.button - Vec2(layout.buttonSize.width * 0.4f, 0)), DemoLayout::kButton));
}

// A window asked for in another shape keeps the art's shape between bars: its frame (what the
// screenshot saves) is the largest 2:3 one inside it.
TEST_F(ProgramTest, AWindowOfAnotherShapeShowsTheFrameOfTheArtsShape) {
    std::string shot = dir_.file("wide.png");
    RunResult run = runProgram(common({"--demo", "--window", "800x600", "--quit-after", "1", "--screenshot", shot}),
                               {{"SDL_VIDEODRIVER", "offscreen"}}, dir_);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    auto image = Image::decodeFile(shot);
    ASSERT_TRUE(image);
    // At the full height of 600, a 2:3 frame is 400 wide and fits; at the full width of 800 it
    // would need a height of 1200.
    EXPECT_EQ(image->width, 400);
    EXPECT_EQ(image->height, 600);
}

TEST_F(ProgramTest, HeadlessRunsWithoutAWindowAndExitsCleanly) {
    // No display at all, yet it runs: the null backend needs none.
    RunResult run = runProgram(common({"--headless", "--quit-after", "2"}),
                               {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, dir_);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // Two seconds of game time at 60 steps a second make 120 frames, however long the run really
    // takes.
    EXPECT_NE(run.errors.find("ran 120 frames"), std::string::npos) << run.errors;
}

// No --quit-after is given, so the run has to end by itself. If it doesn't, the limit of 90
// seconds kills it and the exit code is -1.
TEST_F(ProgramTest, TheBotsGuestGameEndsTheRun) {
    RunResult run = runProgram(common({"--headless", "--autoplay", "--mini-play", "--seed", "5"}), {}, dir_, 90);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("the game is over; quitting"), std::string::npos) << run.errors;
}

TEST_F(ProgramTest, TheBridgesDebugLinesAreWrittenOnlyWithVerbose) {
    // The service answers Init in the first frames: its text is a bridge debug line.
    for (bool verbose : {false, true}) {
        std::vector<std::string> args{"--headless", "--quit-after", "2"};
        if (verbose) args.push_back("--verbose");
        RunResult run = runProgram(common(args), {}, dir_);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        // Comparing with verbose checks both ways: the text must be there with the option and
        // absent without it.
        EXPECT_EQ(run.errors.find("onSuccessComplete") != std::string::npos, verbose) << run.errors;
        EXPECT_EQ(run.errors.find("[D] ") != std::string::npos, verbose) << run.errors;
        // Expected in both runs, so that a quiet log can't come from a program that stopped early.
        EXPECT_NE(run.errors.find("ran 120 frames"), std::string::npos) << run.errors;
    }
}

TEST_F(ProgramTest, NoDisplayIsOneClearLineAndExitCodeTwo) {
    // SDL_VIDEODRIVER is removed too, since an inherited "offscreen" would let the program draw
    // without a display.
    RunResult run = runProgram(common({"--quit-after", "1"}),
                               {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, dir_);
    EXPECT_EQ(run.exitCode, 2);
    // Our one line is all the output: the window systems are not even asked.
    EXPECT_EQ(run.errors, "zumblo: no display available; run with --headless to play without a window\n");
}

TEST_F(ProgramTest, AnUnusableDataDirectoryIsRefusedBeforeAnythingStarts) {
    // The temporary stream closes at the end of this statement, so the file exists before the
    // program starts.
    std::ofstream(dir_.file("a-file")) << "x";
    RunResult run = runProgram({"--headless", "--data-dir", dir_.file("a-file")}, {}, dir_);
    EXPECT_EQ(run.exitCode, 2);
    // The whole output is compared, so one extra line from a later stage of the start would fail
    // the test.
    EXPECT_EQ(run.errors, "zumblo: --data-dir " + dir_.file("a-file") + ": is a file, not a directory\n");
}

TEST_F(ProgramTest, BadOptionsExitTwoWithTheReason) {
    RunResult run = runProgram({"--window", "big"}, {}, dir_);
    EXPECT_EQ(run.exitCode, 2);
    // A missing display also exits with 2, so the text has to show that the option was the reason.
    EXPECT_NE(run.errors.find("--window"), std::string::npos) << run.errors;
}
