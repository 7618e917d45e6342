#pragma once

#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/JsonMembers.h"
#include "host/desktop/HttpServiceClient.h"
#include "server/ServiceHttpServer.h"
#include "service/LocalGameService.h"
#include "service/PostgresStore.h"
#include "service/SandboxStore.h"
#include "support/ServiceContent.h"

// Simulated players against game service instances over loopback HTTP, for the load figures and
// their consistency check. Every player logs in, then plays rounds: loads its game info and
// record, spends a heart, uploads a result, sends a heart to another player, accepts messages and
// every other round buys a diamond pack in the sandbox store (paying, uploading the diamonds and
// finishing). Acceptances and finishes go out twice at the same moment through two instances, as
// a retry of a request still running would. Each request goes
// to the next instance in turn, as an HTTP load balancer without sticky sessions would send it
// (each player keeps a connection to every instance, as a balancer keeps its own).
// The service's clock stands still, so hearts do not regenerate and each pair of players may
// exchange one heart: what the database holds afterwards follows from the answers alone.
class ServiceLoad {
public:
    static constexpr long long kClock = 1700000000;
    static constexpr int kDiamondsPerPack[SandboxStore::kPackCount] = {10, 25, 60, 130, 300};

    struct Options {
        int players = 16;
        int rounds = 8;  // at most players - 1: one heart to each other player
        std::chrono::seconds limit{60};
    };

    struct Figures {
        long long requests = 0;
        long long failures = 0;
        double seconds = 0;
        double perSecond = 0;
        double p50Milliseconds = 0;
        double p99Milliseconds = 0;
        long long conflictsRetried = 0;
        // Empty when the database holds exactly what the answers imply; else what differs.
        std::string inconsistency;
    };

    // Service instances on stores of one database, each behind its own loopback HTTP server.
    class Instances {
    public:
        using StoreOpener = std::function<std::unique_ptr<ServiceStore>()>;
        // Null when a store cannot be opened or a server cannot listen.
        static std::unique_ptr<Instances> start(const StoreOpener& openStore, int count) {
            auto instances = std::unique_ptr<Instances>(new Instances);
            for (int i = 0; i < count; ++i) {
                ServiceSettings settings;
                settings.contentFile = builtContentFile();
                // The load's results come without replays: believed, so that the scores kept can be
                // compared with the answers.
                settings.scoresWithoutReplay = true;
                auto service = LocalGameService::create(openStore(), settings, {}, [] { return kClock; });
                if (!service) return nullptr;
                auto server = std::make_unique<ServiceHttpServer>(*service);
                if (!server->start("127.0.0.1", 0)) return nullptr;
                instances->urls.push_back(server->baseUrl());
                instances->services.push_back(std::move(service));
                instances->servers.push_back(std::move(server));
            }
            return instances;
        }
        ~Instances() {
            for (auto& server : servers) server->stop();
        }
        ServiceStore& store() { return services.front()->store(); }
        long long conflictsRetried() {
            long long total = 0;
            for (auto& service : services)
                if (auto* postgres = dynamic_cast<PostgresStore*>(&service->store())) total += postgres->conflictsRetried();
            return total;
        }

        std::vector<std::unique_ptr<LocalGameService>> services;
        std::vector<std::unique_ptr<ServiceHttpServer>> servers;
        std::vector<std::string> urls;

    private:
        Instances() = default;
    };

    static Figures run(Instances& instances, const Options& options) {
        ServiceLoad load(instances, options);
        return load.play();
    }

private:
    // What one player's answers say happened.
    struct Player {
        std::string device;
        TokenPair tokens;
        long long id = 0;
        int hearts = 0;
        int heartsUsed = 0;
        int heartsGranted = 0;
        long long exp = 0;
        long long bestScore = 0;
        int purchases = 0;
        long long diamonds = 0;
        std::vector<long long> sentTo;
        // Two connections to every instance: instance i's are 2i and 2i + 1.
        std::vector<std::unique_ptr<HttpServiceClient>> clients;
        std::vector<double> latencies;
        std::atomic<long long> failures{0};  // a retry's thread counts too
        std::size_t nextInstance = 0;
    };

    ServiceLoad(Instances& instances, const Options& options)
        : instances_(instances), options_(options), players_(static_cast<std::size_t>(options.players)) {
        static std::atomic<int> runs{0};
        int run = ++runs;
        for (std::size_t i = 0; i < players_.size(); ++i) {
            players_[i].device = "load-" + std::to_string(run) + "-" + std::to_string(i);
            for (const std::string& url : instances.urls)
                for (int twice = 0; twice < 2; ++twice) players_[i].clients.push_back(HttpServiceClient::create(url));
        }
    }

    // One request through the next instance; the action's answer, or null when it failed or was
    // refused (a failure unless the refusal may happen).
    std::optional<rapidjson::Document> send(Player& player, const std::string& text, bool mayBeRefused = false) {
        std::size_t instance = player.nextInstance++ % instances_.urls.size();
        return sendThrough(player, *player.clients[2 * instance], text, player.latencies, player.tokens, mayBeRefused);
    }

    // The same request twice at the same moment, through two instances (or two connections to
    // one); the answers in order.
    std::pair<std::optional<rapidjson::Document>, std::optional<rapidjson::Document>> sendTwice(Player& player,
                                                                                                const std::string& text) {
        std::size_t first = player.nextInstance++ % instances_.urls.size();
        std::size_t second = instances_.urls.size() > 1 ? (first + 1) % instances_.urls.size() : first;
        std::latch start(2);
        std::vector<double> latencies;
        TokenPair tokens = player.tokens;
        std::optional<rapidjson::Document> other;
        std::thread retry([&] {
            start.arrive_and_wait();
            other = sendThrough(player, *player.clients[2 * second + 1], text, latencies, tokens, true);
        });
        start.arrive_and_wait();
        std::optional<rapidjson::Document> answer =
            sendThrough(player, *player.clients[2 * first], text, player.latencies, player.tokens, true);
        retry.join();
        player.latencies.insert(player.latencies.end(), latencies.begin(), latencies.end());
        if (!answer && !other) ++player.failures;
        return {std::move(answer), std::move(other)};
    }

    std::optional<rapidjson::Document> sendThrough(Player& player, HttpServiceClient& client, const std::string& text,
                                                   std::vector<double>& latencies, TokenPair& tokens, bool mayBeRefused) {
        auto started = std::chrono::steady_clock::now();
        std::optional<ServiceReply> reply = client.exchange({text, tokens, player.device, player.device, {}});
        latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        std::optional<rapidjson::Document> answer;
        for (const ServiceAnswer& part : reply ? *reply : ServiceReply{}) {
            rapidjson::Document document;
            document.Parse(part.text.c_str());
            const rapidjson::Value* result = JsonMembers::object(document, "result");
            if (JsonMembers::text(document, "action") == "Token" && result) {
                tokens = {JsonMembers::text(*result, "access_token"), JsonMembers::text(*result, "refresh_token")};
            } else if (part.success && result) {
                answer.emplace();
                answer->CopyFrom(*result, answer->GetAllocator());
            }
        }
        if (!reply || (!answer && !mayBeRefused)) ++player.failures;
        return answer;
    }

    std::string privateData(const Player& player) const {
        return "{\"V\":\"1\",\"dia\":\"" + std::to_string(player.diamonds) + "\"}";
    }

    void heartsFrom(Player& player, const std::optional<rapidjson::Document>& answer, bool granted) {
        if (!answer) return;
        int now = JsonMembers::int32(*answer, "heart");
        if (granted) player.heartsGranted += now - player.hearts;
        player.hearts = now;
    }

    bool login(Player& player) {
        if (!send(player, "{\"action\":\"Login\"}")) return false;
        auto record = send(player, "{\"action\":\"LoadGameUserInfo\",\"tag\":-1}");
        if (!record) return false;
        player.id = JsonMembers::int64(*record, "user_id");
        player.hearts = JsonMembers::int32(*record, "heart");
        return true;
    }

    void playRound(Player& player, std::size_t index, int round) {
        send(player, "{\"action\":\"LoadGameInfo\"}");
        heartsFrom(player, send(player, "{\"action\":\"LoadGameUserInfo\",\"tag\":-1}"), false);
        if (player.hearts > 0) {
            auto used = send(player, "{\"action\":\"UseHeart\",\"useHeart\":1,\"tag\":0}");
            if (used) ++player.heartsUsed;
            heartsFrom(player, used, false);
        }
        long long score = 1000 * static_cast<long long>(index + 1) + 37LL * ((round * 5 + 3) % 11);
        if (send(player, "{\"action\":\"UpdateResult\",\"leaderboardKey\":\"DEFAULT\",\"score\":" + std::to_string(score) +
                             ",\"exp\":" + std::to_string(round + 1) + ",\"public_data\":\"AD|1|\",\"private_data\":" +
                             privateData(player) + "}")) {
            player.bestScore = std::max(player.bestScore, score);
            player.exp += round + 1;
        }
        std::size_t receiver = (index + 1 + static_cast<std::size_t>(round)) % players_.size();
        if (receiver != index && send(player, "{\"action\":\"SendGameMessage\",\"receiver_id\":\"" +
                                                  std::to_string(players_[receiver].id) +
                                                  "\",\"gameMessage\":\"♥\",\"heart\":\"1\",\"data\":\"\",\"tag\":3}"))
            player.sentTo.push_back(static_cast<long long>(receiver));
        if (round % 3 == 2) {
            heartsFrom(player, send(player, "{\"action\":\"AcceptAllGameMessages\"}"), true);
        } else if (auto box = send(player, "{\"action\":\"LoadGameMessages\"}")) {
            const rapidjson::Value* messages = JsonMembers::array(*box, "messages");
            if (messages && !messages->Empty()) {
                std::string id = JsonMembers::text((*messages)[0], "message_id");
                auto [first, second] =
                    sendTwice(player, "{\"action\":\"AcceptGameMessage\",\"message_id\":\"" + id + "\",\"tag\":0}");
                if (first && second) ++player.failures;  // accepted twice
                heartsFrom(player, first ? first : second, true);
            }
        }
        if (round % 2 == 1) buy(player, round % SandboxStore::kPackCount);
    }

    void buy(Player& player, int pack) {
        std::string index = std::to_string(pack);
        if (!send(player, "{\"action\":\"InAppPurchaseRequest\",\"index\":" + index + ",\"tag\":" + index + "}")) return;
        player.diamonds += kDiamondsPerPack[pack];
        ++player.purchases;
        send(player, "{\"action\":\"UpdatePrivateData\",\"additionalHeart\":0,\"currentHeart\":" +
                         std::to_string(player.hearts) + ",\"private_data\":" + privateData(player) + ",\"tag\":1}");
        auto [first, second] = sendTwice(player, "{\"action\":\"InAppPurchaseFinish\",\"index\":" + index + ",\"tag\":" + index + "}");
        if (!first || !second) ++player.failures;  // finishing again is no error
    }

    Figures play() {
        std::latch loggedIn(static_cast<std::ptrdiff_t>(players_.size()));
        auto started = std::chrono::steady_clock::now();
        auto deadline = started + options_.limit;
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < players_.size(); ++i) {
            threads.emplace_back([this, i, deadline, &loggedIn] {
                Player& player = players_[i];
                // Players arrive one after another: the HTTP library listens with a short
                // queue of new connections, which a burst of them overflows.
                std::this_thread::sleep_for(std::chrono::milliseconds(2 * static_cast<int>(i)));
                bool in = login(player);
                loggedIn.arrive_and_wait();  // the others' ids are known from here on
                for (int round = 0; in && round < options_.rounds && std::chrono::steady_clock::now() < deadline; ++round)
                    playRound(player, i, round);
            });
        }
        for (std::thread& thread : threads) thread.join();
        Figures figures;
        figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::vector<double> latencies;
        for (const Player& player : players_) {
            latencies.insert(latencies.end(), player.latencies.begin(), player.latencies.end());
            figures.failures += player.failures;
        }
        std::sort(latencies.begin(), latencies.end());
        figures.requests = static_cast<long long>(latencies.size());
        figures.perSecond = figures.seconds > 0 ? static_cast<double>(figures.requests) / figures.seconds : 0;
        auto percentile = [&](double p) {
            return latencies.empty() ? 0 : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
        };
        figures.p50Milliseconds = percentile(0.50);
        figures.p99Milliseconds = percentile(0.99);
        figures.conflictsRetried = instances_.conflictsRetried();
        figures.inconsistency = check(figures.failures);
        return figures;
    }

    // The database against the answers: hearts (5, less those spent, plus the messages accepted:
    // no heart lost, none granted twice), messages (those sent and not accepted), scores and
    // experience (no lost update), orders (every purchase finished once) and the diamonds kept.
    std::string check(long long failures) {
        if (failures > 0) return std::to_string(failures) + " requests failed";
        ServiceStore& store = instances_.store();
        std::map<long long, int> received;
        for (const Player& player : players_)
            for (long long receiver : player.sentTo) ++received[receiver];
        int rechargeable = ServiceSettings{}.rechargeableHeart;
        std::string differences;
        auto expect = [&](const Player& p, const char* what, long long stored, long long implied) {
            if (stored != implied)
                differences += "player " + std::to_string(p.id) + " " + what + ": " + std::to_string(stored) +
                               " stored, " + std::to_string(implied) + " implied; ";
        };
        for (std::size_t i = 0; i < players_.size(); ++i) {
            const Player& p = players_[i];
            std::vector<StoreRow> rows = store.query(
                "SELECT heart, exp, best_score, season_score, private_data FROM accounts WHERE user_id = ?", {p.id});
            if (rows.empty()) {
                differences += "player " + std::to_string(p.id) + " is missing; ";
                continue;
            }
            const StoreRow& a = rows.front();
            long long pending = store.queryInteger("SELECT COUNT(*) FROM messages WHERE receiver_id = ?", {p.id});
            long long sent = 1 + received[static_cast<long long>(i)];  // and the welcome heart
            expect(p, "hearts", a.integer(0), rechargeable - p.heartsUsed + (sent - pending));
            expect(p, "hearts granted", p.heartsGranted, sent - pending);
            expect(p, "exp", a.integer(1), p.exp);
            expect(p, "best score", a.integer(2), p.bestScore);
            expect(p, "season score", a.integer(3), p.bestScore);
            rapidjson::Document profile;
            profile.Parse(a.text(4).c_str());
            expect(p, "diamonds", profile.IsObject() ? JsonMembers::int64OrText(profile, "dia") : -1, p.diamonds);
            expect(p, "finished orders",
                   store.queryInteger("SELECT COUNT(*) FROM orders WHERE user_id = ? AND state = 1", {p.id}), p.purchases);
            expect(p, "unfinished orders",
                   store.queryInteger("SELECT COUNT(*) FROM orders WHERE user_id = ? AND state = 0", {p.id}), 0);
        }
        return differences;
    }

    Instances& instances_;
    Options options_;
    std::vector<Player> players_;
};
