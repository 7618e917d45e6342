// Dispatching the host's answers: the texts the game service gives for the game's loading
// requests (game info, the player's record with the profile, hearts, friends, messages, the
// leaderboard, a result) go through HostAnswerRouter into KakaoResponseHandler, which parses
// them, fills the service records and calls the waiting callbacks. The reference is a bare
// RapidJSON parse of the same texts: what is left is the game's own work on them. A second row
// does the same for one large friend list.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BuildTree.h"
#include "ReferenceTiming.h"
#include "ServiceWorkload.h"
#include "bridge/GameFriends.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoGameMessages.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "host/HostAnswerRouter.h"
#include "host/InProcessHost.h"
#include "profile/ProfileDefaults.h"
#include "profile/PublicDataString.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "support/TempDirectory.h"

namespace {

void resetRecords() {
    KakaoNativeExtension::getInstance().setTransport(nullptr);
    KakaoNativeExtension::getInstance().reset();
    KakaoResponseHandler::getInstance().reset();
    KakaoResponseHandler::getInstance().kakaoClear();
    KakaoGameMessages::getInstance().setActionEvent(nullptr);
    GameUserInfo::getInstance().reset();
    HostAnswerRouter::setMainThreadPoster({});
}

// Fresh records and settings in a directory of their own for as long as it lives.
class ScratchRecords {
public:
    ScratchRecords() : saved_(FileUtils::getInstance().getWritablePath()) {
        FileUtils::getInstance().setWritablePath(dir_.path());
        UserDefault::getInstance().reset();
        resetRecords();
    }
    ~ScratchRecords() {
        resetRecords();
        UserDefault::getInstance().reset();
        FileUtils::getInstance().setWritablePath(saved_);
    }
    const std::string& path() const { return dir_.path(); }

private:
    TempDirectory dir_;
    std::string saved_;
};

// The bridge's own requests, answered by a game service in this process; the answers are kept
// instead of delivered, and the bridge's callback slots stay filled for them.
std::vector<ServiceAnswer> loadingAnswers(const std::string& dir) {
    auto service = LocalGameService::create(SqliteStore::open(dir + "/game_service.db"));
    if (!service) return {};
    ServiceWorkload client([&](const ServiceRequest& request) { return service->handle(request); }, "bench-device");
    if (!client.login()) return {};
    std::vector<ServiceAnswer> answers;
    auto host = std::make_shared<InProcessHost>();
    host->setResponder([&](InProcessHost&, const std::string& text) {
        client.send(text);
        answers.insert(answers.end(), client.lastReply().begin(), client.lastReply().end());
    });
    KakaoNativeExtension& bridge = KakaoNativeExtension::getInstance();
    bridge.setTransport(host);
    bridge.updateResult({}, {}, "DEFAULT", 51230, 40, PublicDataString::format(ProfileDefaults::publicDic(3).get()),
                        JsonDictionaryConverter::toCompactJson(ProfileDefaults::privateDic().get()));
    bridge.loadGameInfo({}, {});
    bridge.loadGameUserInfo({}, {}, -1);
    bridge.loadHeartInfo({}, {}, 0);
    bridge.loadGameFriends({}, {});
    bridge.loadGameMessages({}, {});
    bridge.loadLeaderBoard({}, {}, "DEFAULT");
    return answers;
}

void BM_HostAnswerDispatch(benchmark::State& state) {
    BuildTree::useGeneratedContent();
    ScratchRecords records;
    std::vector<ServiceAnswer> answers = loadingAnswers(records.path());
    if (answers.empty() || std::any_of(answers.begin(), answers.end(), [](const ServiceAnswer& a) { return !a.success; })) {
        state.SkipWithError("the game service refused a loading request");
        return;
    }
    std::size_t bytes = 0;
    for (const ServiceAnswer& a : answers) bytes += a.text.size();

    double start = ReferenceTiming::now();
    for (auto _ : state) {
        for (const ServiceAnswer& a : answers) HostAnswerRouter::deliver(HostAnswerRouter::kSuccessTarget, a.text);
    }
    double loop = ReferenceTiming::now() - start;
    double bare = ReferenceTiming::secondsPerCall([&] {
        for (const ServiceAnswer& a : answers) {
            rapidjson::Document document;
            document.Parse(a.text.c_str(), a.text.size());
            benchmark::DoNotOptimize(document.IsObject());
        }
    });
    ReferenceTiming::report(state, "rapidjson", bare, loop);
    state.counters["answers"] = static_cast<double>(answers.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_HostAnswerDispatch)->Unit(benchmark::kMicrosecond);

// A LoadGameFriends answer of 50 playing friends (each with a public profile of its own) and 50
// talk friends, loaded again and again as the home screen does.
std::string fiftyFriendsAnswer() {
    std::string players, talkers;
    for (int i = 0; i < 50; ++i) {
        std::string id = std::to_string(1000000 + i), n = std::to_string(i);
        if (i) players += ',', talkers += ',';
        players += R"({"user_id":)" + id + R"(,"nickname":"friend )" + n + R"(","friend_nickname":"friend )" + n +
                   R"(","profile_image_url":"http://127.0.0.1/profile/)" + id + R"(.png","message_blocked":false,)" +
                   R"("public_data":"AD|1|)" + std::to_string(i % 4) + "|" + std::to_string(i % 25) + "|" +
                   std::to_string(i % 20) + R"(|0|0|0|1|hello )" + n + R"(|","rank":)" + std::to_string(i + 1) +
                   R"(,"exp":)" + std::to_string(1000 * i) + R"(,"last_message_sent_at":0,"best_score":)" +
                   std::to_string(500000 - i) + R"(,"season_score":)" + std::to_string(400000 - i) +
                   R"(,"last_season_score":0})";
        talkers += R"({"user_id":)" + std::to_string(2000000 + i) + R"(,"nickname":"talk )" + n +
                   R"(","friend_nickname":"talk )" + n + R"(","profile_image_url":"","message_blocked":false,)" +
                   R"("supported_device":"true","last_message_sent_at":0})";
    }
    return R"({"action":"LoadGameFriends","result":{"app_friends":[)" + players + R"(],"friends":[)" + talkers + "]}}";
}

void BM_FiftyFriendsAnswerDispatch(benchmark::State& state) {
    BuildTree::useGeneratedContent();
    ScratchRecords records;
    KakaoNativeExtension::getInstance().setTransport(std::make_shared<InProcessHost>());
    KakaoNativeExtension::getInstance().loadGameFriends({}, {});
    const std::string text = fiftyFriendsAnswer();
    double start = ReferenceTiming::now();
    for (auto _ : state) HostAnswerRouter::deliver(HostAnswerRouter::kSuccessTarget, text);
    double loop = ReferenceTiming::now() - start;
    double bare = ReferenceTiming::secondsPerCall([&] {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    });
    ReferenceTiming::report(state, "rapidjson", bare, loop);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FiftyFriendsAnswerDispatch)->Unit(benchmark::kMicrosecond);

// The same answer loaded first: into empty friend records, as the loading screen meets it (no
// public profile read before to keep). Only the dispatch is timed, the emptying is not.
void BM_FiftyFriendsFirstLoad(benchmark::State& state) {
    BuildTree::useGeneratedContent();
    ScratchRecords records;
    KakaoNativeExtension::getInstance().setTransport(std::make_shared<InProcessHost>());
    KakaoNativeExtension::getInstance().loadGameFriends({}, {});
    const std::string text = fiftyFriendsAnswer();
    double loop = 0;
    for (auto _ : state) {
        GameFriends::getInstance().clear();
        double start = ReferenceTiming::now();
        HostAnswerRouter::deliver(HostAnswerRouter::kSuccessTarget, text);
        double took = ReferenceTiming::now() - start;
        state.SetIterationTime(took);
        loop += took;
    }
    double bare = ReferenceTiming::secondsPerCall([&] {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    });
    ReferenceTiming::report(state, "rapidjson", bare, loop);
    state.counters["goal_%"] = 150;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FiftyFriendsFirstLoad)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
