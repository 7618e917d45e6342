// Players beside hostile clients on one zumblo-server (SQLite, loopback): 64 players play the
// game's request mix while 2 000 connections sit idle and 500 trickle a header line a second
// (each reopened when the server closes it). The row prints the players' p99 with the hostile
// connections open beside the same players' p99 with none, measured in the same run; the goal
// is a p99 of at most 50 ms with them.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BuildTree.h"
#include "ChildProcess.h"
#include "FrameTimes.h"
#include "ServiceWorkload.h"
#include "host/desktop/HttpServiceClient.h"
#include "support/TempDirectory.h"

namespace {

constexpr int kPlayers = 64;
constexpr int kRequestsPerPlayer = 40;
constexpr int kIdle = 2000;
constexpr int kTrickling = 500;
constexpr double kGoalP99Ms = 50;

// A loopback connection that the hostile side holds open; -1 when it is closed.
int openConnection(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

bool closedByPeer(int fd) {
    char byte;
    ssize_t count = recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// 2 000 idle and 500 trickling connections, kept open (reopened) until it is destroyed.
class HostileClients {
public:
    explicit HostileClients(int port) : port_(port), idle_(kIdle, -1), trickling_(kTrickling, -1) {
        keepOpen();
        thread_ = std::thread([this] {
            while (!stop_) {
                keepOpen();
                for (int& fd : trickling_)
                    if (fd >= 0 && send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT) <= 0) reset(fd);
                for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~HostileClients() {
        stop_ = true;
        thread_.join();
        for (int fd : idle_) reset(fd);
        for (int fd : trickling_) reset(fd);
    }
    int reopened() const { return reopened_; }

private:
    static void reset(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    void keepOpen() {
        for (int& fd : idle_) {
            if (fd >= 0 && closedByPeer(fd)) reset(fd);
            if (fd < 0 && (fd = openConnection(port_)) >= 0) ++reopened_;
        }
        for (int& fd : trickling_) {
            if (fd >= 0 && closedByPeer(fd)) reset(fd);
            if (fd < 0 && (fd = openConnection(port_)) >= 0) {
                ++reopened_;
                send(fd, "GET /healthz HTTP/1.1\r\n", 23, MSG_NOSIGNAL);
            }
        }
    }

    int port_;
    std::vector<int> idle_;
    std::vector<int> trickling_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::thread thread_;
};

// Each player logs in on a connection of its own and sends its requests one after another;
// the times of those requests (the logins excluded). Empty when a request failed.
FrameTimes play(const std::string& url, int round) {
    FrameTimes times;
    std::mutex mutex;
    std::atomic<bool> failed{false};
    std::vector<std::thread> players;
    for (int p = 0; p < kPlayers; ++p)
        players.emplace_back([&, p] {
            std::unique_ptr<HttpServiceClient> http = HttpServiceClient::create(url);
            ServiceWorkload client([&](const ServiceRequest& request) { return http->exchange(request); },
                                   "bench-player-" + std::to_string(round) + "-" + std::to_string(p));
            if (!client.login()) return void(failed = true);
            std::vector<double> mine;
            for (int i = 0; i < kRequestsPerPlayer; ++i) {
                auto start = std::chrono::steady_clock::now();
                if (!client.sendNext()) return void(failed = true);
                mine.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            std::lock_guard<std::mutex> lock(mutex);
            for (double seconds : mine) times.add(seconds);
        });
    for (std::thread& player : players) player.join();
    return failed ? FrameTimes() : times;
}

void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void BM_PlayersBesideIdleAndTricklingClients(benchmark::State& state) {
    raiseOpenFileLimit();
    TempDirectory dir;
    auto server = ChildProcess::start(
        {BuildTree::program("zumblo-server"), "--port", "0", "--data-dir", dir.path(), "--login-limit", "0"});
    // "zumblo-server: game service at http://127.0.0.1:PORT/ (data in ...)"
    std::string line = server ? server->readLine() : std::string();
    std::size_t at = line.find("http://");
    if (at == std::string::npos) return state.SkipWithError("zumblo-server did not start");
    std::string url = line.substr(at, line.find(' ', at) - at);
    int port = std::atoi(url.c_str() + url.rfind(':') + 1);
    FrameTimes alone, beside;
    int reopened = 0;
    for (auto _ : state) {
        alone = play(url, 0);
        {
            HostileClients hostile(port);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            beside = play(url, 1);
            reopened = hostile.reopened();
        }
        state.SetIterationTime(1);
    }
    if (alone.empty() || beside.empty()) return state.SkipWithError("a player's request failed");
    state.counters["players"] = kPlayers;
    state.counters["hostile"] = kIdle + kTrickling;
    state.counters["connects"] = reopened;  // hostile connections made, reopened ones included
    state.counters["p99_ms"] = beside.percentile(99) * 1000;
    state.counters["alone_p99_ms"] = alone.percentile(99) * 1000;
    state.counters["goal_p99_ms"] = kGoalP99Ms;
}
BENCHMARK(BM_PlayersBesideIdleAndTricklingClients)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
