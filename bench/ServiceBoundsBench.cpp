// Work that must not grow with the world or with a player's past: a Login after many Logins of the
// same device (its tokens are bounded and expired ones found through an index), and the first
// request after a week without traffic in a world of many players (the simulated friends' hearts
// are made for the asking player only; the week's score reset is one statement over the accounts).
// Each row's reference is the same request on a world without that history, timed in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "ReferenceTiming.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "service/WeeklyReset.h"
#include "support/TempDirectory.h"

namespace {

constexpr long long kStart = 1700000000;

struct World {
    TempDirectory dir;
    std::atomic<long long> now{kStart};
    std::unique_ptr<LocalGameService> service;

    World() {
        service = LocalGameService::create(SqliteStore::open(dir.file("game_service.db")), {}, {},
                                           [this] { return now.load(); });
    }
    TokenPair login(const std::string& device) {
        TokenPair tokens;
        for (const ServiceAnswer& answer : service->handle({"{\"action\": \"Login\"}", {}, device, "bench", {}})) {
            std::size_t at = answer.text.find("\"access_token\":\"");
            if (at == std::string::npos) continue;
            tokens.access = answer.text.substr(at + 16, 64);
            std::size_t refresh = answer.text.find("\"refresh_token\":\"");
            tokens.refresh = answer.text.substr(refresh + 17, 64);
        }
        return tokens;
    }
    bool loadMessages(const TokenPair& tokens) {
        ServiceReply reply = service->handle({"{\"action\": \"LoadGameMessages\"}", tokens, {}, {}, {}});
        return !reply.empty() && reply.back().success;
    }
    void addPlayers(int count) {
        service->runInTransaction([&](ServiceStore& store, long long at) {
            for (long long id = 90000000; id < 90000000 + count; ++id)
                store.execute("INSERT INTO accounts (user_id, kind, nickname, heart, created_at) VALUES (?, 0, 'p', 5, ?)",
                              {id, at});
        });
    }
};

void BM_LoginAfterThousandsOfLogins(benchmark::State& state) {
    World fresh, used;
    if (!fresh.service || !used.service) {
        state.SkipWithError("cannot open the service's database");
        return;
    }
    for (int i = 0; i < 3000; ++i) {
        used.now += 1;
        used.login("device");
    }
    fresh.login("device");
    // A device's first few Logins again: as many as an account keeps tokens for.
    double reference = ReferenceTiming::secondsPerCall(
        [&] {
            fresh.now += 1;
            fresh.login("device");
        },
        0.0, static_cast<int>(AccountTokens::kPairsPerAccount));
    double start = ReferenceTiming::now();
    for (auto _ : state) {
        used.now += 1;
        benchmark::DoNotOptimize(used.login("device"));
    }
    ReferenceTiming::report(state, "first_logins", reference, ReferenceTiming::now() - start);
}
BENCHMARK(BM_LoginAfterThousandsOfLogins)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FirstRequestAfterAQuietWeek(benchmark::State& state) {
    constexpr int kPlayers = 5000;
    World small;
    if (!small.service) {
        state.SkipWithError("cannot open the service's database");
        return;
    }
    TokenPair alone = small.login("alone");
    double reference = ReferenceTiming::secondsPerCall([&] {
        small.now += WeeklyReset::kWeek;
        small.loadMessages(alone);
    });
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        World big;
        big.addPlayers(kPlayers);
        TokenPair me = big.login("me");
        big.now += WeeklyReset::kWeek;
        state.ResumeTiming();
        double start = ReferenceTiming::now();
        if (!big.loadMessages(me)) state.SkipWithError("the request failed");
        seconds += ReferenceTiming::now() - start;
    }
    state.counters["players"] = kPlayers;
    ReferenceTiming::report(state, "a_quiet_week_alone", reference, seconds);
}
BENCHMARK(BM_FirstRequestAfterAQuietWeek)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
