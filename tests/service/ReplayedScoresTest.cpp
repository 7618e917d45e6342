// Scores count only once the service has played their game again: forged results (no game, a
// game used already, a score its replay does not reach, a replay edited by one touch, a result
// sooner than a game ends) stay off the leaderboard, while a real game's result counts. The
// replays are real games of the bot, recorded by the program; the checks run in child processes of
// the program, as zumblo-server runs them.
#include <gtest/gtest.h>

#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "bridge/GameUserInfo.h"
#include "engine/core/PlistWriter.h"
#include "play/GameReplay.h"
#include "play/GameResult.h"
#include "profile/ProfileDefaults.h"
#include "server/ReplayRoute.h"
#include "server/ServiceHttpServer.h"
#include "service/GameTickets.h"
#include "service/ReplayProcess.h"
#include "service/ReplayVerifier.h"
#include "service/ServiceFixture.h"

extern char** environ;

namespace {

// A guest game of the bot from `seed`, as the program records it (under virtual time).
std::string recordedGame(std::uint32_t seed, const TempDirectory& dir) {
    const std::string program = std::string(ZUMBLO_BINARY_DIR) + "/zumblo";
    const std::string data = dir.file("game-" + std::to_string(seed));
    std::vector<std::string> args{program, "--headless", "--autoplay", "--mini-play", "--fast", "--seed",
                                  std::to_string(seed), "--data-dir", data};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(data + "/replays/game-1.zrpl", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReplayedScoresTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        if (!std::ifstream(std::string(ZUMBLO_BINARY_DIR) + "/zumblo")) GTEST_SKIP() << "the program is not built";
        server_ = std::make_unique<ServiceHttpServer>(*service_);
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        me_ = login();
    }
    void TearDown() override { server_.reset(); }

    // A game started with UseHeart: its seed.
    std::uint32_t start() {
        Answer answer = call(me_, "{\"action\":\"UseHeart\", \"useHeart\":1}");
        EXPECT_TRUE(answer.success) << answer.text;
        return static_cast<std::uint32_t>(answer.number("seed"));
    }
    Answer post(long long score) {
        return call(me_, "{\"action\":\"UpdateResult\", \"leaderboardKey\":\"DEFAULT\", \"score\":" +
                             std::to_string(score) + ", \"exp\":0, \"public_data\":\"\", \"private_data\":{}}");
    }
    bool send(const std::string& replay) {
        httplib::Headers headers{{"Authorization", "Bearer " + me_.tokens.access}};
        auto answer = client_->Post(ReplayRoute::kUploadPath, headers, replay, "application/octet-stream");
        return answer && answer->status == 200 && answer->body == "{\"success\":true}";
    }
    // The week's score the leaderboard shows for the player, once every waiting replay is checked.
    long long shownScore() {
        server_->replayVerifier().checkWaiting();
        Answer board = call(me_, "{\"action\":\"LoadLeaderboard\", \"leaderboardKey\":\"DEFAULT\"}");
        const rapidjson::Value* rows = JsonMembers::array(board.result(), "app_friends");
        if (!rows) return -1;
        for (const auto& row : rows->GetArray())
            if (JsonMembers::int64(row, "user_id") == me_.id) return JsonMembers::int64(row, "season_score");
        return -1;
    }

    std::unique_ptr<ServiceHttpServer> server_;
    std::unique_ptr<httplib::Client> client_;
    Player me_;
};

TEST_F(ReplayedScoresTest, OnlyAScoreItsReplayReachesCounts) {
    // The real game: started, played for its time, its result and its replay.
    const std::uint32_t seed = start();
    const std::string replay = recordedGame(seed, dir_);
    std::optional<GameReplay> game = GameReplay::decode(replay, "the bot's game");
    ASSERT_TRUE(game) << "the bot's game was recorded";
    const long long score = game->reported.score;
    ASSERT_GT(score, 0);
    advance(90);
    ASSERT_TRUE(post(score).success);
    EXPECT_EQ(shownScore(), 0) << "a result waits for its replay";
    ASSERT_TRUE(send(replay));
    EXPECT_TRUE(send(replay)) << "the same replay sent again is taken again";
    EXPECT_EQ(shownScore(), score) << "the replayed game counts";

    // Forgeries, each a better week's score than the real one if it were believed.
    EXPECT_EQ(post(INT32_MAX).status, -400) << "a result for a game whose result came already";
    EXPECT_FALSE(send(replay)) << "a replay of a game checked already";

    struct Forgery {
        const char* what;
        long long afterSeconds;
        std::function<long long(long long reached)> claim;
        std::function<void(GameReplay&)> edit;
    };
    const Forgery forgeries[] = {
        {"a score the replay does not reach", 90, [](long long reached) { return reached * 2; }, nullptr},
        {"a replay edited by one touch", 90, [](long long reached) { return reached; },
         [](GameReplay& r) {
             // The first move starts off the board.
             for (GameReplay::Touch& touch : r.touches)
                 if (touch.phase == GameReplay::Phase::Began) {
                     touch.x = touch.y = 1;
                     break;
                 }
         }},
        {"a result sooner than its game can end", 5, [](long long reached) { return reached; }, nullptr},
    };
    for (const Forgery& forgery : forgeries) {
        const std::uint32_t forgedSeed = start();
        std::optional<GameReplay> forged = GameReplay::decode(recordedGame(forgedSeed, dir_), forgery.what);
        ASSERT_TRUE(forged) << forgery.what;
        const long long claimed = forgery.claim(forged->reported.score);
        if (forgery.edit) forgery.edit(*forged);
        advance(forgery.afterSeconds);
        ASSERT_TRUE(post(claimed).success) << forgery.what << ": the result is taken, unverified";
        send(forged->encode());
        EXPECT_EQ(shownScore(), score) << forgery.what << ": not on the leaderboard";
    }
    EXPECT_EQ(call(me_, "{\"action\":\"UpdateResult\", \"leaderboardKey\":\"DEFAULT\", \"score\":9007199254740992,"
                        " \"exp\":0, \"public_data\":\"\", \"private_data\":{}}")
                  .success,
              false)
        << "2^53 without a game";
    EXPECT_EQ(shownScore(), score);
}

TEST_F(ReplayedScoresTest, AReplayOfAnotherGameOrPlayerIsRefused) {
    const std::uint32_t seed = start();
    const std::string replay = recordedGame(seed ^ 1, dir_);
    advance(90);
    ASSERT_TRUE(post(1000).success);
    EXPECT_FALSE(send(replay)) << "another seed's game";
    Player other = login("device-2");
    httplib::Headers headers{{"Authorization", "Bearer " + other.tokens.access}};
    auto answer = client_->Post(ReplayRoute::kUploadPath, headers, recordedGame(seed, dir_), "application/octet-stream");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "{\"success\":false}") << "another player's game";
    answer = client_->Post(ReplayRoute::kUploadPath, recordedGame(seed, dir_), "application/octet-stream");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 401) << "no token";
    EXPECT_FALSE(send(std::string(GameReplay::kMaxFileBytes + 1, 'Z'))) << "larger than a replay can be";
    EXPECT_FALSE(send("ZRPL garbage")) << "not a replay";
    EXPECT_EQ(shownScore(), 0);
}

// The replay's profile is what its check plays with: one that owns a king the account does not,
// or claims more experience (a larger level bonus), is refused before any check; the account's
// own profile is taken.
TEST_F(ReplayedScoresTest, AReplayPlayedWithAProfileTheAccountDoesNotHaveIsRefused) {
    struct Case {
        const char* what;
        std::function<void(Dictionary& privateData, GameReplay::Profile&)> forge;
        bool taken;
    };
    const Case cases[] = {
        {"a king the account does not own",
         [](Dictionary& privateData, GameReplay::Profile&) {
             privateData.arrayForKey("KSA")->dictionaryAtIndex(2)->setText("A", "1");
         },
         false},
        {"more experience than the account has", [](Dictionary&, GameReplay::Profile& p) { p.experience = 900000; },
         false},
        {"the account's own profile", [](Dictionary&, GameReplay::Profile&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t seed = start();
        std::optional<GameReplay> game = GameReplay::decode(recordedGame(seed, dir_), c.what);
        ASSERT_TRUE(game);
        RefPtr<Dictionary> privateData = ProfileDefaults::privateDic();
        GameReplay::Profile profile;
        c.forge(*privateData, profile);
        profile.privatePlist = PlistWriter::document(privateData.get());
        game->profile = profile;
        advance(90);
        ASSERT_TRUE(post(game->reported.score).success);
        EXPECT_EQ(send(game->encode()), c.taken);
    }
}

// The checker is a child process: whatever it does, the service only reads its verdict line, and
// a checker that cannot run leaves the replay waiting instead of refusing the player's game.
TEST(ReplayProcessTest, TheChildsFaultsAreItsOwn) {
    TempDirectory dir;
    auto script = [&](const std::string& name, const std::string& body) {
        std::string path = dir.file(name);
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    struct Case {
        const char* what;
        std::string executable;
        bool reached, unchecked;
    };
    const Case cases[] = {
        {"a verdict", script("ok", "echo 'replay-check reached=1 score=1096 maxCombo=3 honey=0 state=5 seed=1 frames=9 "
                                   "seconds=61.0 reason=ok'"),
         true, false},
        {"a refusal", script("no", "echo 'replay-check reached=0 score=10 maxCombo=0 honey=0 state=5 seed=1 frames=9 "
                                   "seconds=61.0 reason=the record differs'; exit 1"),
         false, false},
        {"no verdict", script("garbage", "head -c 100000 /dev/zero"), false, false},
        {"a stall", script("stall", "exec sleep 30"), false, false},
        {"a crash", script("crash", "kill -SEGV $$"), false, false},
        {"no such program", dir.file("missing"), false, true},
    };
    ReplayProcess::Limits limits;
    limits.wallSeconds = 2;
    GameReplay replay;
    replay.seed = 1;
    replay.reported = {.score = 1096, .maxCombo = 3, .state = 5};
    replay.steps.assign(9, 1.0f / 60);
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        GameTickets::Replayed replayed = ReplayProcess(c.executable, limits).check(replay.encode());
        EXPECT_EQ(replayed.reached, c.reached) << c.what << ": " << replayed.reason;
        EXPECT_EQ(replayed.unchecked, c.unchecked) << c.what;
        if (c.reached) {
            EXPECT_EQ(replayed.score, 1096) << c.what;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.what << ": stopped";
    }
}

// The checker plays without the player's profile, so it adds the first level's bonus: the
// service compares the board's points at the account's own level.
TEST(GameTicketsTest, AReplayedScoreIsTheResultAtTheAccountsLevel) {
    const int board = 600000;
    auto final = [&](int level) { return board + GameResult::levelBonusFor(board, level); };
    const long long levelTwelve = 40000;  // experience of an account well above the first level
    const int level = GameUserInfo::levelOfExp(levelTwelve).level;
    ASSERT_GT(level, 2);
    struct Case {
        const char* what;
        long long reached, claimed, expBefore;
        bool same;
    } cases[] = {
        {"a first-level player's game", final(1), final(1), 0, true},
        {"a checker without the profile, a higher level's result", final(1), final(level), levelTwelve, true},
        {"a checker that knew the level", final(level), final(level), levelTwelve, true},
        {"one point more than the game made", final(1), final(1) + 1, 0, false},
        {"another game's points", final(1) - 2000, final(1), 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(GameTickets::sameGame(c.reached, c.claimed, c.expBefore), c.same) << c.what;
}

} // namespace
