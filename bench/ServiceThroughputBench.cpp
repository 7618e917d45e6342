// Requests per second of the game service over loopback HTTP with many clients at once, beside
// the same HTTP front answering with an echo of the request (measured in the same row, at the
// same number of connections): 1, 8 and 64 keep-alive connections, each sending the game's
// request mix one request at a time, on SQLite and on PostgreSQL; and two and four zumblo-server
// processes sharing one PostgreSQL, beside one on a database of its own in the same row.
// "retried" counts the transactions PostgreSQL gave up for a concurrent one and the store ran
// again.
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <libpq-fe.h>
#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "BuildTree.h"
#include "ChildProcess.h"
#include "ConnectionLoad.h"
#include "EchoServer.h"
#include "host/desktop/HttpServiceClient.h"
#include "server/ServiceHttpServer.h"
#include "service/LocalGameService.h"
#include "service/PostgresStore.h"
#include "service/ServiceWire.h"
#include "service/SqliteStore.h"
#include "support/PostgresServer.h"
#include "support/TempDirectory.h"

namespace {

// Requests of one row, shared out among its connections (the whole run stays bounded).
constexpr int kRequestsPerRow = 3200;

int requestsPerConnection(int connections) { return std::max(20, kRequestsPerRow / connections); }

// The echo's client posts the envelope the service's client would and takes back its own text.
ServiceWorkload::Exchange echoClient(const std::string& baseUrl) {
    auto client = std::make_shared<httplib::Client>(baseUrl.substr(0, baseUrl.size() - 1));
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    return [client](const ServiceRequest& request) -> std::optional<ServiceReply> {
        std::string body = ServiceWire::encodeRequest(request);
        httplib::Result result = client->Post(ServiceWire::kPath, body, ServiceWire::kContentType);
        if (!result || result->status != 200 || result->body != body) return std::nullopt;
        return ServiceReply{ServiceAnswer{true, request.text}};
    };
}

// Each client sends its requests to the instances in turn, as a balancer without sticky
// sessions would.
ServiceWorkload::Exchange serviceClient(const std::vector<std::string>& urls) {
    auto clients = std::make_shared<std::vector<std::unique_ptr<HttpServiceClient>>>();
    for (const std::string& url : urls) clients->push_back(HttpServiceClient::create(url));
    auto next = std::make_shared<std::size_t>(0);
    return [clients, next](const ServiceRequest& request) { return (*clients)[(*next)++ % clients->size()]->exchange(request); };
}

ConnectionLoad::Figures echoFigures(int connections) {
    auto echo = EchoServer::start();
    if (!echo) return {};
    std::string url = echo->baseUrl();
    return ConnectionLoad::run([&](int) { return echoClient(url); }, connections, requestsPerConnection(connections));
}

struct ServiceFigures {
    ConnectionLoad::Figures load;
    long long retried = 0;
    bool started = false;
};

// Service instances on stores of one database, each behind its own loopback HTTP server. The
// uploads are taken as the client sends them: the rows measure the store and the front, not the
// check of each upload against what the service granted.
struct Instances {
    std::vector<std::unique_ptr<LocalGameService>> services;
    std::vector<std::unique_ptr<ServiceHttpServer>> servers;
    std::vector<std::string> urls;

    bool start(const std::function<std::unique_ptr<ServiceStore>()>& openStore, int count) {
        ServiceSettings settings;
        settings.trustClients = true;
        for (int i = 0; i < count; ++i) {
            auto service = LocalGameService::create(openStore(), settings);
            if (!service) return false;
            auto server = std::make_unique<ServiceHttpServer>(*service);
            if (!server->start("127.0.0.1", 0)) return false;
            urls.push_back(server->baseUrl());
            services.push_back(std::move(service));
            servers.push_back(std::move(server));
        }
        return true;
    }
    ~Instances() {
        for (auto& server : servers) server->stop();
    }
    long long conflictsRetried() const {
        long long total = 0;
        for (const auto& service : services)
            if (auto* postgres = dynamic_cast<PostgresStore*>(&service->store())) total += postgres->conflictsRetried();
        return total;
    }
};

ServiceFigures serviceFigures(const std::function<std::unique_ptr<ServiceStore>()>& openStore, int instanceCount,
                              int connections) {
    ServiceFigures figures;
    Instances instances;
    if (!instances.start(openStore, instanceCount)) return figures;
    figures.started = true;
    figures.load = ConnectionLoad::run([&](int) { return serviceClient(instances.urls); }, connections,
                                       requestsPerConnection(connections));
    figures.retried = instances.conflictsRetried();
    return figures;
}

void report(benchmark::State& state, const ConnectionLoad::Figures& figures) {
    state.counters["requests"] = figures.perSecond;
    state.counters["p50_ms"] = figures.p50Milliseconds;
    state.counters["p99_ms"] = figures.p99Milliseconds;
}

// The goals the rows are held to, printed beside their figures.
constexpr double kGoalSqliteVsEcho = 0.3;  // at 64 connections
constexpr double kGoalP99Ms = 20;          // SQLite at 64 connections
constexpr double kGoalRetriedPercent = 1;

bool reportService(benchmark::State& state, const ServiceFigures& figures) {
    if (!figures.started) {
        state.SkipWithError("the service could not start");
        return false;
    }
    if (figures.load.failures > 0) {
        std::string why = std::to_string(figures.load.failures) + " requests failed, the first: " + figures.load.firstFailure;
        state.SkipWithError(why.substr(0, 300).c_str());
        return false;
    }
    report(state, figures.load);
    state.counters["retried"] = static_cast<double>(figures.retried);
    double requests = static_cast<double>(figures.load.count);
    state.counters["retried_%"] = requests > 0 ? 100.0 * static_cast<double>(figures.retried) / requests : 0;
    state.counters["goal_retried_%"] = kGoalRetriedPercent;
    return true;
}

void beside(benchmark::State& state, const std::string& name, const ConnectionLoad::Figures& reference,
            const ConnectionLoad::Figures& own) {
    state.counters[name + "_requests"] = reference.perSecond;
    state.counters[name + "_p99_ms"] = reference.p99Milliseconds;
    state.counters["vs_" + name + "_x"] = reference.perSecond > 0 ? own.perSecond / reference.perSecond : 0;
}

void BM_ThroughputEcho(benchmark::State& state) {
    ConnectionLoad::Figures figures;
    for (auto _ : state) figures = echoFigures(static_cast<int>(state.range(0)));
    report(state, figures);
}

ServiceFigures sqliteFigures(int connections) {
    TempDirectory dir;
    return serviceFigures([&] { return std::unique_ptr<ServiceStore>(SqliteStore::open(dir.file("game_service.db"))); },
                          1, connections);
}

void BM_ThroughputSqlite(benchmark::State& state) {
    int connections = static_cast<int>(state.range(0));
    ConnectionLoad::Figures echo;
    ServiceFigures own;
    for (auto _ : state) {
        echo = echoFigures(connections);
        own = sqliteFigures(connections);
    }
    if (!reportService(state, own)) return;
    beside(state, "echo", echo, own.load);
    if (connections == 64) {
        state.counters["goal_vs_echo_x"] = kGoalSqliteVsEcho;
        state.counters["goal_p99_ms"] = kGoalP99Ms;
    }
}

// A new database of the scratch PostgreSQL for each store opener; empty with a skip when none.
std::string postgresDatabase(benchmark::State& state) {
    std::string whyNot;
    PostgresServer* server = PostgresServer::shared(whyNot);
    std::string address = server ? server->createDatabase() : std::string();
    if (address.empty()) state.SkipWithError(server ? "cannot make a database on the scratch PostgreSQL" : whyNot.c_str());
    return address;
}

ServiceFigures postgresFigures(const std::string& address, int instanceCount, int connections) {
    return serviceFigures([&] { return std::unique_ptr<ServiceStore>(PostgresStore::open(address)); }, instanceCount,
                          connections);
}

void BM_ThroughputPostgres(benchmark::State& state) {
    int connections = static_cast<int>(state.range(0));
    std::string address = postgresDatabase(state);
    if (address.empty()) return;
    ConnectionLoad::Figures echo;
    ServiceFigures own, sqlite;
    for (auto _ : state) {
        echo = echoFigures(connections);
        own = postgresFigures(address, 1, connections);
        // One instance on PostgreSQL is to serve at least what SQLite does: measured beside it.
        if (connections == 64) sqlite = sqliteFigures(connections);
    }
    if (!reportService(state, own)) return;
    beside(state, "echo", echo, own.load);
    if (connections == 64) {
        beside(state, "sqlite", sqlite.load, own.load);
        state.counters["goal_vs_sqlite_x"] = 1;
    }
}

// The machine's cores shared out for the instances rows: the database, each instance and the
// clients on cores of their own, so that an instance added brings its own cores as a machine
// added would. Empty when there are too few cores to share out (then nothing is pinned).
struct CoreLayout {
    static constexpr int kPerInstance = 1;
    std::vector<int> database, clients;
    std::vector<std::vector<int>> instances;

    explicit CoreLayout(int instanceSlots) {
        int cores = static_cast<int>(std::thread::hardware_concurrency());
        int databaseCores = cores * 3 / 10;
        int clientCores = cores - databaseCores - instanceSlots * kPerInstance;
        if (databaseCores < 2 || clientCores < 2) return;
        int next = 0;
        auto take = [&](int count) {
            std::vector<int> set;
            for (int i = 0; i < count; ++i) set.push_back(next++);
            return set;
        };
        database = take(databaseCores);
        for (int i = 0; i < instanceSlots; ++i) instances.push_back(take(kPerInstance));
        clients = take(clientCores);
    }
    bool pinned() const { return !database.empty(); }
};

cpu_set_t cpuSet(const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core : cores) CPU_SET(core, &set);
    return set;
}

// Pins the scratch PostgreSQL (its postmaster and every backend, and so the backends it forks
// later) to a set of cores; an empty set lets it run anywhere again.
void pinDatabase(const std::string& address, const std::vector<int>& cores) {
    PGconn* connection = PQconnectdb(address.c_str());
    PGresult* result = PQstatus(connection) == CONNECTION_OK ? PQexec(connection, "SELECT pg_backend_pid()") : nullptr;
    pid_t backend = result && PQresultStatus(result) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(result, 0, 0)) : 0;
    PQclear(result);
    auto parentOf = [](pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::size_t end = line.rfind(')');  // the name in parentheses may hold spaces
        std::istringstream rest(end == std::string::npos ? std::string() : line.substr(end + 2));
        char status = 0;
        pid_t parent = 0;
        rest >> status >> parent;
        return parent;
    };
    pid_t postmaster = backend > 0 ? parentOf(backend) : 0;
    PQfinish(connection);
    if (postmaster <= 1) return;
    cpu_set_t set = cpuSet(cores);
    if (cores.empty())
        for (unsigned core = 0; core < std::thread::hardware_concurrency(); ++core) CPU_SET(core, &set);
    sched_setaffinity(postmaster, sizeof set, &set);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid > 0 && parentOf(pid) == postmaster) sched_setaffinity(pid, sizeof set, &set);
    }
}

// zumblo-server processes on one PostgreSQL, each on its own cores, uploads taken as
// sent like the rows above. The password travels in the environment, never on a command line.
struct ServerProcesses {
    TempDirectory dir;
    std::vector<std::unique_ptr<ChildProcess>> servers;
    std::vector<std::string> urls;

    bool start(const std::string& address, const CoreLayout& cores, int count) {
        std::string password = PostgresServer::passwordOf(address);
        ::setenv("PGPASSWORD", password.c_str(), 1);
        cpu_set_t caller;
        sched_getaffinity(0, sizeof caller, &caller);
        for (int i = 0; i < count; ++i) {
            // A program started inherits the cores of the thread that starts it.
            if (cores.pinned()) {
                cpu_set_t own = cpuSet(cores.instances[static_cast<std::size_t>(i)]);
                sched_setaffinity(0, sizeof own, &own);
            }
            auto server = ChildProcess::start({BuildTree::program("zumblo-server"), "--port", "0", "--data-dir",
                                               dir.path(), "--database", PostgresStore::describe(address),
                                               "--login-limit", "0", "--trust-clients=yes"});
            sched_setaffinity(0, sizeof caller, &caller);
            // "zumblo-server: game service at http://127.0.0.1:PORT/ (data in ...)"
            std::string line = server ? server->readLine() : std::string();
            std::size_t at = line.find("http://");
            if (at == std::string::npos) break;
            urls.push_back(line.substr(at, line.find(' ', at) - at));
            servers.push_back(std::move(server));
        }
        ::unsetenv("PGPASSWORD");
        return static_cast<int>(urls.size()) == count;
    }
};

// Transactions the database rolled back on this database so far: those the instances gave up
// for a concurrent one and ran again, and any that failed (counted by the server: the
// instances are other processes).
long long rolledBack(const std::string& address) {
    PGconn* connection = PQconnectdb(address.c_str());
    PGresult* result = PQstatus(connection) == CONNECTION_OK
                           ? PQexec(connection, "SELECT xact_rollback FROM pg_stat_database WHERE datname = current_database()")
                           : nullptr;
    long long count = result && PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1
                          ? std::atoll(PQgetvalue(result, 0, 0))
                          : 0;
    PQclear(result);
    PQfinish(connection);
    return count;
}

ServiceFigures processFigures(const std::string& address, const CoreLayout& cores, int instanceCount, int connections) {
    ServiceFigures figures;
    long long before = rolledBack(address);
    {
        ServerProcesses processes;
        if (!processes.start(address, cores, instanceCount)) return figures;
        figures.started = true;
        figures.load = ConnectionLoad::run([&](int) { return serviceClient(processes.urls); }, connections,
                                           requestsPerConnection(connections));
    }  // the instances end, and their connections' counts reach the server's figures
    figures.retried = rolledBack(address) - before;
    return figures;
}

// Instances (zumblo-server processes) on one PostgreSQL at 64 connections, beside one instance
// on a database of its own in the same row; with enough cores, the database, each instance and
// the clients each on cores of their own.
void BM_ThroughputPostgresInstances(benchmark::State& state) {
    constexpr int kConnections = 64;
    int instanceCount = static_cast<int>(state.range(0));
    std::string single = postgresDatabase(state);
    std::string shared = single.empty() ? std::string() : postgresDatabase(state);
    if (shared.empty()) return;
    CoreLayout cores(instanceCount);
    cpu_set_t everywhere;
    sched_getaffinity(0, sizeof everywhere, &everywhere);
    if (cores.pinned()) {
        pinDatabase(shared, cores.database);
        cpu_set_t clients = cpuSet(cores.clients);
        sched_setaffinity(0, sizeof clients, &clients);  // this thread, and the clients it starts
    }
    ServiceFigures one, own;
    for (auto _ : state) {
        one = processFigures(single, cores, 1, kConnections);
        own = processFigures(shared, cores, instanceCount, kConnections);
    }
    if (cores.pinned()) {
        sched_setaffinity(0, sizeof everywhere, &everywhere);
        pinDatabase(shared, {});
        state.counters["database_cores"] = static_cast<double>(cores.database.size());
        state.counters["instance_cores"] = CoreLayout::kPerInstance;
        state.counters["client_cores"] = static_cast<double>(cores.clients.size());
    }
    if (!reportService(state, own)) return;
    beside(state, "one_instance", one.load, own.load);
    state.counters["goal_vs_one_instance_x"] = instanceCount >= 4 ? 2.5 : 1.6;
}

} // namespace

BENCHMARK(BM_ThroughputEcho)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThroughputSqlite)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThroughputPostgres)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThroughputPostgresInstances)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
