// The game service's throughput for one client sending the game's request mix, one request at
// a time: handled in this process (SQLite on a file, one transaction a request) and through a
// zumblo-server on loopback (the same plus HTTP and the JSON envelope).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BuildTree.h"
#include "ChildProcess.h"
#include "ServiceWorkload.h"
#include "host/desktop/HttpServiceClient.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "support/TempDirectory.h"

namespace {

// Sends the mix as long as the benchmark runs; the rate is the requests per second.
void sendRequests(benchmark::State& state, ServiceWorkload& client) {
    if (!client.login()) {
        state.SkipWithError("the service refused the login");
        return;
    }
    for (auto _ : state) {
        if (!client.sendNext()) {
            state.SkipWithError("a request failed");
            return;
        }
    }
    state.counters["requests"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ServiceInProcess(benchmark::State& state) {
    TempDirectory dir;
    // Priced from the asset tree, as zumblo-server prices the uploads it checks.
    ServiceSettings settings;
    settings.contentFile = BuildTree::assetTree() + "/config.plist";
    auto service = LocalGameService::create(SqliteStore::open(dir.file("game_service.db")), settings);
    if (!service) {
        state.SkipWithError("cannot open the service's database");
        return;
    }
    ServiceWorkload client([&](const ServiceRequest& request) { return service->handle(request); }, "bench-device");
    sendRequests(state, client);
}
BENCHMARK(BM_ServiceInProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ServiceThroughServer(benchmark::State& state) {
    TempDirectory dir;
    auto server = ChildProcess::start({BuildTree::program("zumblo-server"), "--port", "0", "--data-dir", dir.path()});
    // "zumblo-server: game service at http://127.0.0.1:PORT/ (data in ...)"
    std::string line = server ? server->readLine() : std::string();
    std::size_t at = line.find("http://");
    if (at == std::string::npos) {
        state.SkipWithError("zumblo-server did not start");
        return;
    }
    std::unique_ptr<HttpServiceClient> http = HttpServiceClient::create(line.substr(at, line.find(' ', at) - at));
    if (!http) {
        state.SkipWithError("zumblo-server gave no usable address");
        return;
    }
    ServiceWorkload client([&](const ServiceRequest& request) { return http->exchange(request); }, "bench-device");
    sendRequests(state, client);
}
BENCHMARK(BM_ServiceThroughServer)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
