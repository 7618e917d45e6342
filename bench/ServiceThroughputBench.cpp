// Requests per second of the game service over loopback HTTP with many clients at once, beside
// the same HTTP front answering with an echo of the request (measured in the same row, at the
// same number of connections): 1, 8 and 64 keep-alive connections, each sending the game's
// request mix one request at a time, on SQLite and on PostgreSQL; and two and four service
// instances sharing one PostgreSQL, beside one instance on a database of its own in the same
// row. "retried" counts the transactions PostgreSQL gave up for a concurrent one and the store
// ran again.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

void BM_ThroughputSqlite(benchmark::State& state) {
    int connections = static_cast<int>(state.range(0));
    ConnectionLoad::Figures echo;
    ServiceFigures own;
    for (auto _ : state) {
        echo = echoFigures(connections);
        TempDirectory dir;
        own = serviceFigures([&] { return std::unique_ptr<ServiceStore>(SqliteStore::open(dir.file("game_service.db"))); },
                             1, connections);
    }
    if (reportService(state, own)) beside(state, "echo", echo, own.load);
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
    ServiceFigures own;
    for (auto _ : state) {
        echo = echoFigures(connections);
        own = postgresFigures(address, 1, connections);
    }
    if (reportService(state, own)) beside(state, "echo", echo, own.load);
}

// Instances on one PostgreSQL at 64 connections, beside one instance on a database of its own.
void BM_ThroughputPostgresInstances(benchmark::State& state) {
    constexpr int kConnections = 64;
    int instanceCount = static_cast<int>(state.range(0));
    std::string single = postgresDatabase(state);
    std::string shared = single.empty() ? std::string() : postgresDatabase(state);
    if (shared.empty()) return;
    ServiceFigures one, own;
    for (auto _ : state) {
        one = postgresFigures(single, 1, kConnections);
        own = postgresFigures(shared, instanceCount, kConnections);
    }
    if (reportService(state, own)) beside(state, "one_instance", one.load, own.load);
}

} // namespace

BENCHMARK(BM_ThroughputEcho)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThroughputSqlite)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThroughputPostgres)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThroughputPostgresInstances)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
