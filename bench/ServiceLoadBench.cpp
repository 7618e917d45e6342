// Many players at once against the game service over loopback HTTP: one zumblo-server instance
// on SQLite, one on PostgreSQL, and two on one PostgreSQL (each request to the next instance, as
// a load balancer sends them). Each row plays a bounded number of rounds (tests/support/
// ServiceLoad.h), then checks that the database holds exactly what the answers imply. PostgreSQL
// is a scratch server of Debian's package started for the run (without fsync, as SQLite here
// commits without waiting for the disk); its rows are skipped when it is not installed.
#include <benchmark/benchmark.h>

#include "service/PostgresStore.h"
#include "service/SqliteStore.h"
#include "support/PostgresServer.h"
#include "support/ServiceLoad.h"
#include "support/TempDirectory.h"

namespace {

constexpr int kPlayers = 32;
constexpr int kRounds = 20;

void play(benchmark::State& state, const ServiceLoad::Instances::StoreOpener& openStore, int instanceCount) {
    ServiceLoad::Figures figures;
    for (auto _ : state) {
        auto instances = ServiceLoad::Instances::start(openStore, instanceCount);
        if (!instances) {
            state.SkipWithError("the service instances could not start");
            return;
        }
        ServiceLoad::Options options;
        options.players = kPlayers;
        options.rounds = kRounds;
        options.limit = std::chrono::seconds(120);
        figures = ServiceLoad::run(*instances, options);
        state.SetIterationTime(figures.seconds);
    }
    if (!figures.inconsistency.empty()) {
        state.SkipWithError(("consistency check failed: " + figures.inconsistency).substr(0, 400).c_str());
        return;
    }
    state.counters["players"] = kPlayers;
    state.counters["requests"] = figures.perSecond;  // per second, as in the other service rows
    state.counters["p50_ms"] = figures.p50Milliseconds;
    state.counters["p99_ms"] = figures.p99Milliseconds;
    state.counters["retried"] = static_cast<double>(figures.conflictsRetried);
}

void BM_ServiceLoadSqliteOneInstance(benchmark::State& state) {
    TempDirectory dir;
    play(state, [&] { return std::unique_ptr<ServiceStore>(SqliteStore::open(dir.file("game_service.db"))); }, 1);
}

void playOnPostgres(benchmark::State& state, int instanceCount) {
    std::string whyNot;
    PostgresServer* server = PostgresServer::shared(whyNot);
    std::string address = server ? server->createDatabase() : std::string();
    if (address.empty()) {
        state.SkipWithError(server ? "cannot make a database on the scratch PostgreSQL" : whyNot.c_str());
        return;
    }
    play(state, [&] { return std::unique_ptr<ServiceStore>(PostgresStore::open(address)); }, instanceCount);
}

void BM_ServiceLoadPostgresOneInstance(benchmark::State& state) { playOnPostgres(state, 1); }
void BM_ServiceLoadPostgresTwoInstances(benchmark::State& state) { playOnPostgres(state, 2); }

} // namespace

BENCHMARK(BM_ServiceLoadSqliteOneInstance)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceLoadPostgresOneInstance)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceLoadPostgresTwoInstances)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
