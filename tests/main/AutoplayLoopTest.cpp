// The bot on the whole loop as the program runs it: a fresh data directory, the splash, the
// login with a new local account, loading, the tutorial, then home, selection, slot machine,
// game and results, game after game, under virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/LoadingBoards.h"
#include "engine/net/LoopbackHttpServer.h"
#include "engine/scene/Label.h"
#include "main/LocalGameStart.h"
#include "social/IntroLayer.h"
#include "support/EngineHarness.h"
#include "support/TempDirectory.h"
#include "ui/Common.h"

namespace {

// One result line of the program's output. runBot fills the fields by position from the regex
// groups, so their order here must stay that of the printed line.
struct Line {
    long long score = 0, maxCombo = 0, state = 0, frames = 0, season = 0, honey = 0;
};

struct BotRun {
    std::string out, errors;
    std::vector<Line> lines;
    // The lines of games that reached their results and left them.
    std::vector<Line> finished() const {
        std::vector<Line> done;
        // State 5 marks a game that went through its results. The tutorial's line and that of a
        // game cut off by the time limit carry other states and drop out.
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(done), [](const Line& l) { return l.state == 5; });
        return done;
    }
};

// Runs the program to its end and returns what it printed. The seconds are virtual, sixty frames
// each, so 260 means 15600 frames however fast the machine is.
BotRun runBot(const std::string& dataDir, double seconds) {
    // The file lies beside the data directory, so a fresh directory stays empty for the program.
    // Runs of equal length under one root reuse the name (160 gives stderr-160.000000.txt), which
    // works because each run's text is read into memory before the next starts.
    const std::string errorsFile = dataDir + "/../" + "stderr-" + std::to_string(seconds) + ".txt";
    const std::string command = std::string(ZUMBLO_BINARY_DIR) + "/zumblo --headless --autoplay --fast --seed 7 --quit-after " +
                                std::to_string(seconds) + " --data-dir " + dataDir + " 2>" + errorsFile;
    BotRun run;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) run.out += buffer;
    // Closing the pipe waits for the program to exit, so the errors file is complete when it is
    // read below.
    pipe.reset();
    std::stringstream errors;
    errors << std::ifstream(errorsFile).rdbuf();
    run.errors = errors.str();
    const std::regex line(R"(result score=(\d+) maxCombo=(\d+) state=(\d+) frames=(\d+) season=(\d+) honey=(\d+))");
    // The matches point into run.out, which must not change during this loop.
    for (std::sregex_iterator m(run.out.begin(), run.out.end(), line), end; m != end; ++m)
        run.lines.push_back({std::stoll((*m)[1]), std::stoll((*m)[2]), std::stoll((*m)[3]), std::stoll((*m)[4]),
                             std::stoll((*m)[5]), std::stoll((*m)[6])});
    return run;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool showsText(Node* node, const std::string& text) {
    // A hidden node hides its whole subtree, and null counts as not shown, so a layer that is not
    // up yet can be passed in.
    if (!node || !node->isVisible()) return false;
    if (auto* label = dynamic_cast<Label*>(node); label && label->getString() == text) return true;
    return std::any_of(node->getChildren().begin(), node->getChildren().end(),
                       [&](const RefPtr<Node>& child) { return showsText(child.get(), text); });
}

class AutoplayLoop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(root_.path().empty()); }
    // The directory must exist before runBot is called, since the shell opens the errors file by a
    // path that leads through it.
    std::string dataDir(const std::string& name) const {
        std::filesystem::create_directories(root_.file(name));
        return root_.file(name);
    }
    TempDirectory root_;
};

TEST_F(AutoplayLoop, AFreshRunPlaysTheTutorialThenGameAfterGameAndRepeatsWithItsSeed) {
    if (!LocalGameStart::assetTreeBuilt()) GTEST_SKIP() << "the asset tree is not built";
    const BotRun run = runBot(dataDir("a"), 260);
    EXPECT_EQ(count(run.errors, "game service: new account"), 1u) << run.errors;
    for (const char* press : {"presses policy_terms_uncheck_status_button", "presses kakao_login_button",
                              "presses main_start_button", "presses select_item_start_button",
                              "presses mission_start_button", "presses confirm_button_on_gameover_board"})
        EXPECT_NE(run.errors.find(press), std::string::npos) << press;

    ASSERT_GE(run.lines.size(), 3u) << run.out;
    EXPECT_NE(run.lines.front().state, 5) << "the tutorial comes first and has no results";
    const std::vector<Line> games = run.finished();
    ASSERT_GE(games.size(), 2u) << run.out;
    // Honey starts from the tutorial's line, so the first real game must already add to it. Best
    // is a running maximum: scores of 60000, 55000 and 70000 would need seasons of 60000, 60000
    // and 70000.
    long long best = 0, honey = run.lines.front().honey;
    for (const Line& game : games) {
        best = std::max(best, game.score);
        EXPECT_GT(game.score, 50000);
        EXPECT_EQ(game.season, best) << "the season score is the week's best, read back from the service";
        EXPECT_GT(game.honey, honey) << "every game's mission pays some honey";
        honey = game.honey;
    }
    // The frames count from the program's start, not the game's, so a run stopped by the limit
    // ends on exactly 15600.
    EXPECT_EQ(run.lines.back().frames, 260 * 60) << "the last game was still going when the time was up";

    // Directory a now holds an account, so the repeat needs its own. Only standard output is
    // compared.
    EXPECT_EQ(runBot(dataDir("b"), 260).out, run.out) << "the same lines on a second fresh directory";
}

// The second run on the same directory signs in with the account kept there; its home then shows
// the season score and honey the runs before left.
TEST_F(AutoplayLoop, ASecondRunKeepsTheAccountAndItsHomeShowsTheSeasonScoreAndHoney) {
    if (!LocalGameStart::assetTreeBuilt()) GTEST_SKIP() << "the asset tree is not built";
    const std::string dir = dataDir("kept");
    const BotRun first = runBot(dir, 160);
    ASSERT_FALSE(first.finished().empty()) << first.out;
    const BotRun second = runBot(dir, 160);
    EXPECT_EQ(count(second.errors, "game service: new account"), 0u);
    EXPECT_EQ(second.errors.find("presses kakao_login_button"), std::string::npos) << "the login is kept";
    ASSERT_FALSE(second.lines.empty()) << second.out;
    EXPECT_EQ(second.lines.front().state, 5) << "no tutorial: the first game is a real one";
    // The check of home below relies on this: the last finished game's numbers must already be
    // stored when the run stops.
    ASSERT_EQ(second.lines.back().state, 2) << "it stops during a game, long after the last results' upload";
    const Line before = first.finished().back();
    const Line after = second.finished().front();
    // A weaker game leaves the season score alone: 80000 before and a new 60000 still give 80000.
    EXPECT_EQ(after.season, std::max(before.season, after.score));
    EXPECT_GT(after.honey, before.honey);

    // A third start on the directory, stopped at home to look at it. The runs' virtual clocks ran
    // ahead of the wall clock; this one starts after them.
    const Line last = second.finished().back();
    // Two runs of 160 seconds can put the stored times up to 320 seconds ahead, so 400 starts
    // later than both.
    EngineHarness harness({640, 960}, {Clock::now().seconds + 400, 0});
    LocalGameStart start(harness, dir);
    ASSERT_TRUE(start.launch());
    EXPECT_TRUE(stepUntil(harness, [&] {
        // Repeated at each step, as home can only come up once the loading boards are out of the
        // way.
        closeLoadingBoards(start.runningLayer<LoadLayer>());
        auto* home = start.runningLayer<IntroLayer>();
        return showsText(home, Common::formatedString(last.honey)) && showsText(home, Common::formatedString(last.season));
    }, 60)) << "home shows honey " << last.honey << " and season score " << last.season;
}

}  // namespace
