// What checking a profile upload against the stored profile and the ledger costs: a player's
// UpdatePrivateData handled in process with the check on, beside the same upload handled unchecked
// in process and sent to a zumblo-server on loopback (the upload's time as a player's game meets
// it). Goal: the check costs at most 10 % of the upload's time (check_vs_server_upload_% ≤ 10);
// check_vs_in_process_% says what it adds to the bare in-process handling.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "BuildTree.h"
#include "ChildProcess.h"
#include "ReferenceTiming.h"
#include "host/desktop/HttpServiceClient.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/core/JsonMembers.h"
#include "profile/ProfileDefaults.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "support/TempDirectory.h"

namespace {

const std::string& uploadText() {
    static const std::string text = "{\"action\":\"UpdatePrivateData\", \"currentHeart\":5, \"additionalHeart\":0, \"private_data\":" +
                                    JsonDictionaryConverter::toJson(ProfileDefaults::privateDic().get()) + "}";
    return text;
}

// The access tokens of a Login's Token answer.
std::optional<TokenPair> tokensOf(const ServiceReply& reply) {
    for (const ServiceAnswer& answer : reply) {
        rapidjson::Document document;
        document.Parse(answer.text.c_str());
        const rapidjson::Value* result = JsonMembers::object(document, "result");
        if (JsonMembers::text(document, "action") == "Token" && result)
            return TokenPair{JsonMembers::text(*result, "access_token"), JsonMembers::text(*result, "refresh_token")};
    }
    return std::nullopt;
}

// A logged-in player uploading the same profile again and again through `exchange`.
struct UploadingPlayer {
    std::function<std::optional<ServiceReply>(const ServiceRequest&)> exchange;
    TokenPair tokens;

    bool login() {
        std::optional<ServiceReply> reply = exchange({"{\"action\":\"Login\"}", {}, "bench-device", "bench", {}});
        std::optional<TokenPair> issued = reply ? tokensOf(*reply) : std::nullopt;
        if (issued) tokens = *issued;
        return issued && send();
    }
    bool send() {
        std::optional<ServiceReply> reply = exchange({uploadText(), tokens, "bench-device", "bench", {}});
        return reply && !reply->empty() && reply->back().success;
    }
};

std::unique_ptr<LocalGameService> inProcess(const TempDirectory& dir, bool trustClients) {
    ServiceSettings settings;
    settings.trustClients = trustClients;
    settings.contentFile = std::string(ZUMBLO_BINARY_DIR) + "/assets/assets/ver1.5/config.plist";
    return LocalGameService::create(SqliteStore::open(dir.file("game_service.db")), settings);
}

void BM_ProfileUploadChecked(benchmark::State& state) {
    TempDirectory checkedDir, trustedDir, serverDir;
    std::unique_ptr<LocalGameService> checked = inProcess(checkedDir, false), trusted = inProcess(trustedDir, true);
    auto server = ChildProcess::start({BuildTree::program("zumblo-server"), "--port", "0", "--data-dir",
                                       serverDir.path(), "--trust-clients=yes"});
    // "zumblo-server: game service at http://127.0.0.1:PORT/ (data in ...)"
    std::string line = server ? server->readLine() : std::string();
    std::size_t at = line.find("http://");
    std::shared_ptr<HttpServiceClient> http =
        at == std::string::npos ? nullptr : HttpServiceClient::create(line.substr(at, line.find(' ', at) - at));
    if (!checked || !trusted || !http) {
        state.SkipWithError("a service did not start");
        return;
    }
    auto local = [](LocalGameService& service) {
        return [&service](const ServiceRequest& request) { return std::optional<ServiceReply>(service.handle(request)); };
    };
    UploadingPlayer checkedPlayer{local(*checked), {}}, trustedPlayer{local(*trusted), {}};
    UploadingPlayer remotePlayer{[http](const ServiceRequest& request) { return http->exchange(request); }, {}};
    if (!checkedPlayer.login() || !trustedPlayer.login() || !remotePlayer.login()) {
        state.SkipWithError("the service refused the player's upload");
        return;
    }
    double unchecked = ReferenceTiming::secondsPerCall([&] { trustedPlayer.send(); });
    double remote = ReferenceTiming::secondsPerCall([&] { remotePlayer.send(); });
    double start = ReferenceTiming::now();
    for (auto _ : state) {
        if (!checkedPlayer.send()) {
            state.SkipWithError("an honest upload was refused");
            return;
        }
    }
    double loop = ReferenceTiming::now() - start;
    if (state.iterations() == 0) return;
    double check = loop / static_cast<double>(state.iterations()) - unchecked;
    state.counters["unchecked_in_process_us"] = unchecked * 1e6;
    state.counters["server_upload_us"] = remote * 1e6;
    state.counters["check_us"] = check * 1e6;
    state.counters["check_vs_in_process_%"] = 100 * check / unchecked;
    state.counters["check_vs_server_upload_%"] = 100 * check / remote;
}
BENCHMARK(BM_ProfileUploadChecked)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
