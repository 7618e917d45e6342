// A player's requests on a public server as the world grows: 1 000, 10 000 and 100 000 accounts,
// each with 50 friends, two token pairs and a waiting heart, on SQLite and on PostgreSQL. The
// timed player has 50 friends too. Each row times Login, LoadGameFriends, LoadLeaderboard,
// SendGameMessage and UseHeart with UpdateResult on its world and, as the reference, on a world of 1 000
// accounts built in the same row; the goal is at most 150 % of the reference at every size, and
// a friends answer the size of the friend list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ReferenceTiming.h"
#include "service/FriendGraph.h"
#include "service/LocalGameService.h"
#include "service/PostgresStore.h"
#include "service/SqliteStore.h"
#include "support/PostgresServer.h"
#include "support/TempDirectory.h"

namespace {

constexpr long long kStart = 1700000000;
constexpr long long kFirstBulkId = 90000000;
constexpr long long kFriendsEach = 50;
constexpr int kReferenceAccounts = 1000;

enum class Store { Sqlite, Postgres };

// n(i) counts 0 .. count - 1 in both stores' SQL.
const char* kCount = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) ";

struct World {
    TempDirectory dir;
    std::atomic<long long> now{kStart};
    std::unique_ptr<LocalGameService> service;
    TokenPair tokens;
    long long me = 0;
    int accounts = 0;
    int receiver = 0;
    std::string friendsAnswer;
    std::string refusal;  // the last refused answer

    // The timed player's k-th friend.
    long long friendOf(long long k) const { return kFirstBulkId + k * (accounts / kFriendsEach); }

    bool open(Store store, std::string& whyNot) {
        std::unique_ptr<ServiceStore> opened;
        if (store == Store::Sqlite) {
            opened = SqliteStore::open(dir.file("game_service.db"));
        } else {
            PostgresServer* server = PostgresServer::shared(whyNot);
            std::string address = server ? server->createDatabase() : std::string();
            if (address.empty()) return false;
            opened = PostgresStore::open(address);
        }
        ServiceSettings settings;
        settings.everyoneFriends = false;
        // Every call may send a heart, and results are stored as sent: the rows time the
        // requests' store work, not the message interval or the upload check.
        settings.gameMessageInterval = 0;
        settings.trustClients = true;
        settings.maxHeart = 1000000;  // for every game the result row starts
        service = LocalGameService::create(std::move(opened), settings, {}, [this] { return now.load(); });
        if (!service) whyNot = "cannot open the service's database";
        return service != nullptr;
    }

    // The accounts, their friendships (a ring: each with the 25 before and the 25 after it),
    // tokens and messages, each table in one statement; then the timed player and their friends.
    bool build(int size) {
        accounts = size;
        long long count = size;
        bool built = service->runInTransaction([&](ServiceStore& store, long long at) {
            store.execute(std::string(kCount) +
                              "INSERT INTO accounts (user_id, kind, nickname, heart, season_score, best_score, public_data,"
                              " created_at) SELECT ? + i, 0, 'player', 5, (i * 7919) % 500000, (i * 7919) % 500000,"
                              " 'AD|1|0|0|0|0|0|0|0||', ? FROM n",
                          {count, kFirstBulkId, at});
            store.execute(std::string(kCount) +
                              ", d(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM d WHERE k < ?)"
                              " INSERT INTO friendships (user_id, friend_id, since)"
                              " SELECT ? + i, ? + (i + k) % ?, ? FROM n, d UNION ALL SELECT ? + (i + k) % ?, ? + i, ? FROM n, d",
                          {count, kFriendsEach / 2, kFirstBulkId, kFirstBulkId, count, at, kFirstBulkId, count,
                           kFirstBulkId, at});
            store.execute(std::string(kCount) +
                              "INSERT INTO tokens (hash, user_id, kind, expires_at) SELECT 'a' || i, ? + i, 0, ? FROM n"
                              " UNION ALL SELECT 'r' || i, ? + i, 1, ? FROM n",
                          {count, kFirstBulkId, at + 86400, kFirstBulkId, at + 86400 * 90});
            store.execute(std::string(kCount) +
                              "INSERT INTO messages (receiver_id, sender_id, heart, message, sent_at)"
                              " SELECT ? + i, ? + (i + 1) % ?, 1, 'heart', ? FROM n",
                          {count, kFirstBulkId, kFirstBulkId, count, at});
        });
        if (!built) return false;
        // The statistics a live database keeps up to date by itself (PostgreSQL's autovacuum) are
        // gathered once for the tables just filled.
        if (!service->runInTransaction([](ServiceStore& store, long long) { store.execute("ANALYZE"); })) return false;
        login();
        if (tokens.access.empty()) return false;
        me = std::stoll(field(request("{\"action\": \"LoadGameUserInfo\", \"tag\":-1}"), "\"user_id\":"));
        return service->runInTransaction([&](ServiceStore& store, long long at) {
            for (long long k = 0; k < kFriendsEach; ++k) {
                long long other = friendOf(k);
                store.execute("INSERT INTO friendships (user_id, friend_id, since) VALUES (?, ?, ?), (?, ?, ?)",
                              {me, other, at, other, me, at});
            }
            store.execute("UPDATE accounts SET heart = 1000000 WHERE user_id = ?", {me});
        });
    }

    static std::string field(const std::string& text, const std::string& name) {
        std::size_t at = text.find(name);
        if (at == std::string::npos) return "0";
        at += name.size();
        return text.substr(at, text.find_first_of(",}", at) - at);
    }

    std::string request(const std::string& text) {
        std::string last;
        for (const ServiceAnswer& answer : service->handle({text, tokens, "me", "bench", "http://bench/"})) {
            if (!answer.success) {
                refusal = answer.text;
                return {};
            }
            last = answer.text;
        }
        return last;
    }

    void login() {
        for (const ServiceAnswer& answer : service->handle({"{\"action\": \"Login\"}", {}, "me", "bench", {}})) {
            std::size_t at = answer.text.find("\"access_token\":\"");
            if (at == std::string::npos) continue;
            tokens.access = answer.text.substr(at + 16, 64);
            tokens.refresh = answer.text.substr(answer.text.find("\"refresh_token\":\"") + 17, 64);
        }
    }
};

struct Request {
    const char* name;
    std::function<bool(World&)> run;
};

const Request kRequests[] = {
    {"login", [](World& w) {
         // A second later each time: an account keeps its newest token pairs, and pairs of one
         // second are not ordered.
         w.now += 1;
         w.login();
         return !w.tokens.access.empty();
     }},
    {"friends", [](World& w) {
         w.friendsAnswer = w.request("{\"action\": \"LoadGameFriends\"}");
         return !w.friendsAnswer.empty();
     }},
    {"leaderboard",
     [](World& w) { return !w.request("{\"action\": \"LoadLeaderboard\", \"leaderboardKey\":\"DEFAULT\"}").empty(); }},
    {"send", [](World& w) {
         // A second later each time: the interval rule refuses two hearts in the same second.
         w.now += 1;
         long long receiver = w.friendOf(w.receiver++ % kFriendsEach);
         return !w.request("{\"action\":\"SendGameMessage\", \"receiver_id\":\"" + std::to_string(receiver) +
                           "\", \"talkMessage\":\"t\", \"gameMessage\":\"g\", \"heart\":\"1\", \"executeUrl\":\"x\","
                           " \"data\":\"d\",\"tag\":3}")
                     .empty();
     }},
    // A result closes a game its UseHeart started: the row times both.
    {"result", [](World& w) {
         return !w.request("{\"action\": \"UseHeart\", \"useHeart\":1}").empty() &&
                !w.request("{\"action\":\"UpdateResult\", \"leaderboardKey\":\"DEFAULT\", \"score\":12345, \"exp\":1,"
                           " \"public_data\":\"AD|1|0|0|0|0|0|0|0||\", \"private_data\":{\"V\":\"1\"}}")
                     .empty();
     }},
};

// The least time per call of several short runs on each world, taken in turns: on a shared
// machine the least is the cost and the rest is other work's, and turns share out its changes.
struct Least {
    double reference = 1e9;
    double world = 1e9;
};
Least leastSecondsPerCall(World& reference, World& world, const Request& request, std::string& failed) {
    Least least;
    auto run = [&](World& w) {
        return ReferenceTiming::secondsPerCall(
            [&] {
                if (!request.run(w)) failed = std::string(request.name) + " failed: " + w.refusal;
            },
            0.02, 5);
    };
    for (int round = 0; round < 7; ++round) {
        least.reference = std::min(least.reference, run(reference));
        least.world = std::min(least.world, run(world));
    }
    return least;
}

void BM_FriendsAsTheWorldGrows(benchmark::State& state) {
    Store store = state.range(0) == 0 ? Store::Sqlite : Store::Postgres;
    int accounts = static_cast<int>(state.range(1));
    World reference, world;
    std::string whyNot;
    if (!reference.open(store, whyNot) || !world.open(store, whyNot)) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    double buildStart = ReferenceTiming::now();
    if (!reference.build(kReferenceAccounts) || !world.build(accounts)) {
        state.SkipWithError("the world could not be built");
        return;
    }
    double buildSeconds = ReferenceTiming::now() - buildStart;
    double worst = 0;
    std::string failed;
    for (auto _ : state) {
        for (const Request& request : kRequests) {
            Least least = leastSecondsPerCall(reference, world, request, failed);
            double small = least.reference, big = least.world;
            state.counters[std::string(request.name) + "_us"] = big * 1e6;
            state.counters[std::string(request.name) + "_at_1000_us"] = small * 1e6;
            worst = std::max(worst, big / small);
        }
    }
    if (!failed.empty()) state.SkipWithError(failed.c_str());
    state.counters["accounts"] = accounts;
    state.counters["build_s"] = buildSeconds;
    state.counters["worst_vs_1000_%"] = worst * 100;
    state.counters["goal_%"] = 150;
    state.counters["friends_answer_KiB"] = static_cast<double>(world.friendsAnswer.size()) / 1024;
}
BENCHMARK(BM_FriendsAsTheWorldGrows)
    ->ArgNames({"postgres", "accounts"})
    ->ArgsProduct({{0, 1}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
