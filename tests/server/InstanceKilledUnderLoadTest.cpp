// Two zumblo-server processes on one PostgreSQL, players spending their hearts through both, and
// one server killed with SIGKILL in the middle: a request it took with it is sent again with its
// key through the other, so every heart is spent exactly once whatever the killed one had done.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>
#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/core/JsonMembers.h"
#include "host/desktop/HttpServiceClient.h"
#include "service/PostgresStore.h"
#include "service/ServiceStatus.h"
#include "support/PostgresServer.h"
#include "support/TempDirectory.h"

extern char** environ;

namespace {

constexpr int kPlayers = 8;
constexpr int kHearts = 5;  // a new player's
constexpr int kAttempts = 200;

// A zumblo-server on the database, its address read from the line it prints when serving.
class ServerProcess {
public:
    ServerProcess(const std::string& database, const std::string& dataDir) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        std::vector<std::string> arguments = {std::string(ZUMBLO_BINARY_DIR) + "/zumblo-server", "--port", "0",
                                              "--data-dir", dataDir, "--database", database, "--login-limit", "0"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        // "zumblo-server: game service at http://127.0.0.1:PORT/ (data in ...)"
        std::string line;
        char c;
        while (pid_ > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n') line += c;
        output_ = ends[0];
        std::size_t at = line.find("http://");
        if (at != std::string::npos) url_ = line.substr(at, line.find(' ', at) - at);
    }
    ~ServerProcess() {
        kill(SIGTERM);
        ::close(output_);
    }
    void kill(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    const std::string& url() const { return url_; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string url_;
};

struct Player {
    std::string device;
    TokenPair tokens;
    int spent = 0;
    int refused = 0;  // a UseHeart answered −42 before the hearts were all spent
    bool lost = false;  // a request no instance answered
};

// The request through the instances in turn from `first` until one answers, with the same key
// every time; the action's answer (a Token answer taken on the way).
std::optional<std::pair<bool, int>> sendUntilAnswered(std::vector<std::unique_ptr<HttpServiceClient>>& clients,
                                                      Player& player, const std::string& text, const std::string& key,
                                                      std::size_t first) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        HttpServiceClient& client = *clients[(first + static_cast<std::size_t>(attempt)) % clients.size()];
        std::optional<ServiceReply> reply = client.exchange({text, player.tokens, player.device, "killed", {}, key});
        if (!reply || reply->empty()) continue;
        std::optional<std::pair<bool, int>> own;
        for (const ServiceAnswer& answer : *reply) {
            rapidjson::Document document;
            document.Parse(answer.text.c_str());
            const rapidjson::Value* result = JsonMembers::object(document, "result");
            if (JsonMembers::text(document, "action") == "Token" && result)
                player.tokens = {JsonMembers::text(*result, "access_token"), JsonMembers::text(*result, "refresh_token")};
            else if (const rapidjson::Value* error = JsonMembers::object(document, "error"))
                own = {false, JsonMembers::int32(*error, "status")};
            else
                own = {answer.success, 0};
        }
        // The killed one's last moments, or a database still settling: asked again.
        if (!own || (!own->first && (own->second == ServiceStatus::kUnreachable || own->second == ServiceStatus::kStoreFailure)))
            continue;
        return own;
    }
    return std::nullopt;
}

TEST(InstanceKilledUnderLoad, EveryHeartIsSpentOnceWhenAServerIsKilledMidway) {
    std::string whyNot;
    PostgresServer* postgres = PostgresServer::shared(whyNot);
    if (!postgres) GTEST_SKIP() << whyNot;
    std::string address = postgres->createDatabase();
    ASSERT_FALSE(address.empty());
    TempDirectory dir;
    // The password in the environment, never on a command line.
    ::setenv("PGPASSWORD", PostgresServer::passwordOf(address).c_str(), 1);
    ServerProcess doomed(PostgresStore::describe(address), dir.file("a"));
    ServerProcess survivor(PostgresStore::describe(address), dir.file("b"));
    ::unsetenv("PGPASSWORD");
    ASSERT_FALSE(doomed.url().empty());
    ASSERT_FALSE(survivor.url().empty());

    std::vector<Player> players(kPlayers);
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPlayers; ++p) {
        threads.emplace_back([&, p] {
            Player& player = players[static_cast<std::size_t>(p)];
            player.device = "killed-" + std::to_string(p);
            std::vector<std::unique_ptr<HttpServiceClient>> clients;
            clients.push_back(HttpServiceClient::create(doomed.url()));
            clients.push_back(HttpServiceClient::create(survivor.url()));
            if (!sendUntilAnswered(clients, player, R"({"action":"Login"})", {}, 0)) {
                player.lost = true;
                return;
            }
            // Six starts for five hearts, each with its own key and the same key when sent again.
            for (int i = 0; i <= kHearts; ++i) {
                std::string key = "kill-" + std::to_string(p) + "-" + std::to_string(i);
                auto answer = sendUntilAnswered(clients, player, R"({"action":"UseHeart","useHeart":1})", key,
                                                static_cast<std::size_t>(i));
                ++answered;
                if (!answer) player.lost = true;
                else if (answer->first) ++player.spent;
                else if (answer->second == ServiceStatus::kNotEnoughHearts && i < kHearts) ++player.refused;
            }
        });
    }
    // Killed once the players are on their way, whatever the machine's pace.
    for (int i = 0; i < 30000 && answered.load() < kPlayers; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    doomed.kill(SIGKILL);
    for (std::thread& thread : threads) thread.join();

    for (const Player& player : players) {
        EXPECT_FALSE(player.lost) << player.device;
        EXPECT_EQ(player.spent, kHearts) << player.device << ": every heart spent once, none twice";
        EXPECT_EQ(player.refused, 0) << player.device << ": no heart spent twice by a request sent again";
    }
    PGconn* check = PQconnectdb(address.c_str());
    PGresult* hearts = PQexec(check, "SELECT COUNT(*) FROM accounts WHERE kind = 0 AND heart <> 0");
    ASSERT_EQ(PQresultStatus(hearts), PGRES_TUPLES_OK);
    EXPECT_STREQ(PQgetvalue(hearts, 0, 0), "0") << "every player holds no heart";
    PQclear(hearts);
    PQfinish(check);
}

} // namespace
